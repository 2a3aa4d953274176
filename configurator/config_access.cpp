#include "configurator/config_access.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/msgdlg.h>

#include "configurator/text.h"

namespace {

void ShowDocumentError(const std::exception& error) {
  wxMessageBox(ToControl(std::string("config.json: ") + error.what()), "Configuration Error",
               wxOK | wxICON_ERROR);
}

}  // namespace

bool ReadSettingsOrTell(Config& config, Config::Settings& settings) {
  try {
    settings = config.ReadSettings();
    return true;
  } catch (const nlohmann::json::exception& error) {
    // mend: a profile the model cannot read is told; the program goes on
    ShowDocumentError(error);
    return false;
  }
}

void WriteAndSave(Config& config, const std::function<void(Config&)>& write) {
  try {
    write(config);
    std::error_code ignored;  // a folder that cannot be made shows as a failed save
    std::filesystem::create_directories(std::filesystem::path(config.path).parent_path(), ignored);
    if (!config.Save(config.path)) {
      // mend: a failed save is told; the document keeps the values for the next save
      wxMessageBox(ToControl("Could not save " + config.path), "Warning", wxOK | wxICON_WARNING);
    }
  } catch (const nlohmann::json::exception& error) {
    // mend: a document the writers cannot write into is told instead of ending the program
    ShowDocumentError(error);
  }
}
