#include "base/HelpService.h"

#include "base/ServiceSlots.h"

#include <atomic>

namespace kv {

namespace {

std::atomic<HelpViewer*> g_viewer{nullptr};

const ServiceSlotRegistration kHelpViewerSlot("HelpViewer", [] { return g_viewer.load() != nullptr; });

} // namespace

HelpViewer* SetHelpViewer(HelpViewer* viewer) { return g_viewer.exchange(viewer); }

HelpViewer* GetHelpViewer() { return g_viewer.load(); }

void ShowHelpContext(int context)
{
    if (HelpViewer* viewer = g_viewer.load())
        viewer->ShowContext(context);
}

void ShowHelpTopic(const std::string& topic)
{
    if (HelpViewer* viewer = g_viewer.load())
        viewer->ShowTopic(topic);
}

void ShowHelpContents()
{
    // No topic is written under the empty name: the viewer opens its contents.
    ShowHelpTopic(std::string());
}

} // namespace kv
