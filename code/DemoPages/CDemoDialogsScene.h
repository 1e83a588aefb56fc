#pragma once
// The demonstration's "dialogs" page under the interface manager: the dialog DLG_DEMO of the
// process's dialog script on a full-screen screen, with a two-button message box over it whose
// answer the page keeps. The dialog registry must be loaded and remembered before.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDialogInterf;
class CFullScreenInterf;
class CNorvastMsgBox;

class CDemoDialogsScene {
public:
    // Sets the text defaults, builds the screen with DLG_DEMO and pushes it, then the message box.
    // Null, with the reason in `error`, without a registry or interface manager, or when DLG_DEMO
    // cannot be built. `onAnswer` hears the box's answer once the box is closed.
    static std::unique_ptr<CDemoDialogsScene> Create(std::function<void(bool)> onAnswer, std::string& error);
    // Takes what it pushed off the stack and deletes it.
    ~CDemoDialogsScene();
    CDemoDialogsScene(const CDemoDialogsScene&) = delete;
    CDemoDialogsScene& operator=(const CDemoDialogsScene&) = delete;

    // The dialogs of the script.
    size_t GetDialogCount() const;
    // DLG_DEMO's controls in the order they were created.
    std::vector<std::string> GetControlNames() const;
    bool IsAnswered() const { return m_answered; }

private:
    CDemoDialogsScene() = default;
    void OnAnswer(CNorvastMsgBox* box, bool answer);

    CFullScreenInterf* m_screen = nullptr;
    CDialogInterf* m_dialog = nullptr;
    CNorvastMsgBox* m_box = nullptr;
    bool m_answered = false;
    std::function<void(bool)> m_onAnswer;
};
