#include "tests/configurator/dialog_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace {

constexpr int kStepTimeoutMs = 20000;
constexpr int kInnerWaitMs = 100;

}  // namespace

DialogScript::DialogScript() { Register(); }

DialogScript::~DialogScript() {
  Unregister();
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected window(s) never opened";
}

int DialogScript::Enter(wxDialog* dialog) {
  if (steps_.empty()) {
    return Unexpected(dialog);
  }
  const std::function<int(wxDialog*)> step = std::move(steps_.front());
  steps_.pop_front();
  return step(dialog);
}

void DialogScript::Exit(wxDialog* dialog) { std::erase(open_, dialog); }

int DialogScript::Unexpected(wxDialog* dialog) {
  std::string text;
  if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    text = message->GetMessage().utf8_string();
  }
  ADD_FAILURE() << "unexpected window \"" << dialog->GetTitle().utf8_string() << "\" " << text;
  return wxID_CANCEL;
}

DialogScript& DialogScript::AnswerMessage(int answer) {
  steps_.push_back([this, answer](wxDialog* dialog) {
    auto* message = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (message == nullptr) {
      return Unexpected(dialog);
    }
    messages.push_back({message->GetTitle().utf8_string(), message->GetMessage().utf8_string()});
    return answer;
  });
  return *this;
}

DialogScript& DialogScript::AnswerFile(const std::string& path) {
  steps_.push_back([this, path](wxDialog* dialog) {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (files == nullptr) {
      return Unexpected(dialog);
    }
    // What the opener asked for (the native dialog reports its own state only once shown).
    fileRequests.push_back({files->GetMessage().utf8_string(), files->GetWindowStyle(),
                            files->wxFileDialogBase::GetDirectory().utf8_string(),
                            files->wxFileDialogBase::GetFilename().utf8_string()});
    if (path.empty()) {
      return static_cast<int>(wxID_CANCEL);
    }
    // The native chooser takes the path in its own event handling, an open-mode one only
    // after it has read the folder.
    files->SetPath(wxString::FromUTF8(path));
    for (int i = 0; i < 300 && files->GetPath() != wxString::FromUTF8(path); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    return static_cast<int>(wxID_OK);
  });
  return *this;
}

DialogScript& DialogScript::AnswerFolder(const std::string& path) {
  steps_.push_back([this, path](wxDialog* dialog) {
    auto* picker = dynamic_cast<wxDirDialog*>(dialog);
    if (picker == nullptr) {
      return Unexpected(dialog);
    }
    fileRequests.push_back({picker->GetMessage().utf8_string(), picker->GetWindowStyle(),
                            picker->wxDirDialogBase::GetPath().utf8_string(), ""});
    if (path.empty()) {
      return static_cast<int>(wxID_CANCEL);
    }
    // What the native picker stores when the user accepts a folder.
    picker->wxDirDialogBase::SetPath(wxString::FromUTF8(path));
    return static_cast<int>(wxID_OK);
  });
  return *this;
}

void DialogScript::RunInside(wxDialog* dialog, std::function<void()> action) {
  open_.push_back(dialog);
  // An exception from the step would otherwise leave the modal loop through the toolkit and
  // surface in whichever later test runs the event loop next.
  wxTheApp->CallAfter([action] {
    try {
      action();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "step threw: " << error.what();
    }
  });
  // A step that leaves its dialog open (a failed expectation, a broken handler) must not hang
  // the test. A dialog is ended only once the dialogs shown above it have ended: ending an
  // outer modal run from inside an inner one leaves the outer one running for good.
  auto timer = std::make_unique<wxTimer>();
  timer->Bind(wxEVT_TIMER, [this, dialog, raw = timer.get()](wxTimerEvent&) {
    const auto found = std::find(open_.begin(), open_.end(), dialog);
    if (found == open_.end()) {
      return;
    }
    if (found + 1 != open_.end()) {
      raw->StartOnce(kInnerWaitMs);
      return;
    }
    ADD_FAILURE() << "window \"" << dialog->GetTitle().utf8_string() << "\" left open";
    dialog->EndModal(wxID_CANCEL);
  });
  timer->StartOnce(kStepTimeoutMs);
  timers_.push_back(std::move(timer));
}

void Click(wxWindow* button) {
  ASSERT_NE(button, nullptr);
  auto* event = new wxCommandEvent(wxEVT_BUTTON, button->GetId());
  event->SetEventObject(button);
  button->GetEventHandler()->QueueEvent(event);
}

void ClickId(wxWindow* parent, int id) { Click(wxWindow::FindWindowById(id, parent)); }

void ClickNow(wxWindow* button) {
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->HandleWindowEvent(event);
}

void ClickIdNow(wxWindow* parent, int id) { ClickNow(wxWindow::FindWindowById(id, parent)); }

void Toggle(wxCheckBox* check, bool value) {
  check->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
  event.SetEventObject(check);
  event.SetInt(value ? 1 : 0);
  check->HandleWindowEvent(event);
}

void Select(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->HandleWindowEvent(event);
}

void Choose(wxChoice* choice, const wxString& item) {
  ASSERT_TRUE(choice->SetStringSelection(item)) << item.utf8_string();
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(choice->GetSelection());
  event.SetString(item);
  choice->HandleWindowEvent(event);
}

void Spin(wxSpinCtrl* spin, int value) {
  spin->SetValue(value);
  wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
  event.SetEventObject(spin);
  event.SetPosition(spin->GetValue());
  spin->HandleWindowEvent(event);
}

void Type(wxTextCtrl* text, const std::string& value) {
  text->SetValue(wxString::FromUTF8(value));  // raises the text event as typing does
}
