#pragma once
// Drives the modal windows a GUI test opens, in the order they open. Each expected window
// gets one step: a message box or file dialog is answered without being shown (through the
// toolkit's modal-dialog hook), a dialog of the configurator is shown for real and the step's
// action runs inside its modal loop, where it sets controls and clicks buttons with the
// events a user's clicks raise. An unexpected window fails the test and is cancelled.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

class wxTimer;
class wxWindow;

class DialogScript : public wxModalDialogHook {
 public:
  struct Message {
    std::string title;
    std::string text;
  };
  struct FileRequest {
    std::string message;
    long style = 0;
    std::string folder;
    std::string file;
  };

  DialogScript();
  ~DialogScript() override;

  // Answers the next window, which must be a message box, with `answer`.
  DialogScript& AnswerMessage(int answer = wxID_OK);
  // Answers the next window, which must be a file dialog: OK with `path`, or Cancel when
  // `path` is empty.
  DialogScript& AnswerFile(const std::string& path);
  // Answers the next window, which must be a folder picker: OK with `path`, or Cancel when
  // `path` is empty. Its message and starting folder go to fileRequests.
  DialogScript& AnswerFolder(const std::string& path);
  // Shows the next window, which must be a T, and runs `action` in its modal loop.
  template <typename T>
  DialogScript& Run(std::function<void(T&)> action) {
    steps_.push_back([this, action](wxDialog* dialog) {
      T* typed = dynamic_cast<T*>(dialog);
      if (typed == nullptr) {
        return Unexpected(dialog);
      }
      RunInside(dialog, [typed, action] { action(*typed); });
      return static_cast<int>(wxID_NONE);
    });
    return *this;
  }

  // What the answered windows showed, in order.
  std::vector<Message> messages;
  std::vector<FileRequest> fileRequests;
  // True when every step was used.
  bool Done() const { return steps_.empty(); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  int Unexpected(wxDialog* dialog);
  void RunInside(wxDialog* dialog, std::function<void()> action);

  std::deque<std::function<int(wxDialog*)>> steps_;
  std::vector<wxDialog*> open_;  // shown by a step and not ended yet, innermost last
  std::vector<std::unique_ptr<wxTimer>> timers_;
};

// A user's click: the button's click event, queued so that a dialog it opens runs after
// the current step returns.
void Click(wxWindow* button);
// Clicks the child button of `parent` with this identifier.
void ClickId(wxWindow* parent, int id);
// A click handled at once, for buttons whose windows the script answers without showing.
void ClickNow(wxWindow* button);
void ClickIdNow(wxWindow* parent, int id);
// Sets a control as a user does, with the event a user's change raises, handled now.
void Toggle(class wxCheckBox* check, bool value);
void Select(class wxRadioButton* radio);
void Choose(class wxChoice* choice, const wxString& item);
void Spin(class wxSpinCtrl* spin, int value);
// `value` is UTF-8.
void Type(class wxTextCtrl* text, const std::string& value);
