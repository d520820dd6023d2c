// The program's help: a lower layer asks for the help topic of a help context number (a
// dialog's Help button, the Globe Tools bar's Help) or of a named topic (a dialog made from
// a named template, or a settings sheet's page); the window side installs the viewer that
// shows it. Without a viewer (a windowless run, a test) nothing opens.
#pragma once

#include <string>

namespace kv {

// The help context of a dialog made from a numbered template is this base plus the
// template's id (the "&Help" button of such a dialog opens it).
constexpr int kHelpContextBase = 0x20000;

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void ShowContext(int context) = 0;
    virtual void ShowTopic(const std::string& topic) = 0;
};

// Installs the viewer (null removes it); returns the previous one.
HelpViewer* SetHelpViewer(HelpViewer* viewer);
HelpViewer* GetHelpViewer();

void ShowHelpContext(int context);
void ShowHelpTopic(const std::string& topic);
// The help's contents page.
void ShowHelpContents();

} // namespace kv
