/*
 * Resolves the message service in force: a service set for the calling thread comes first, then
 * the process-wide atomic one, then a fallback that prints each text and a newline to stderr.
 */
#include "base/MessageService.h"

#include "base/ServiceSlots.h"
#include "platform/RegularFile.h"

#include <atomic>
#include <cstdio>

namespace kv {

namespace {

class StderrMessages final : public MessageService {
public:
    void Show(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

StderrMessages g_stderrMessages;
std::atomic<MessageService*> g_messages{nullptr};
thread_local MessageService* t_messages = nullptr;

} // namespace

MessageService* SetThreadMessageService(MessageService* service)
{
    MessageService* old = t_messages;
    t_messages = service;
    return old;
}

MessageService& GetMessageService()
{
    // The thread-local pointer needs no atomic access, since only its own thread writes it.
    if (t_messages != nullptr)
        return *t_messages;
    MessageService* s = g_messages.load(std::memory_order_acquire);
    return s ? *s : static_cast<MessageService&>(g_stderrMessages);
}

MessageService* SetMessageService(MessageService* service)
{
    return g_messages.exchange(service, std::memory_order_acq_rel);
}

std::string ReasonText(int error)
{
    // Zero gives an empty string, so the message ends at the file name.
    return error != 0 ? ": " + ErrorNumberText(error) : std::string();
}

namespace {

const ServiceSlotRegistration kMessageServiceSlot("MessageService", [] { return g_messages.load() != nullptr; });

} // namespace

} // namespace kv
