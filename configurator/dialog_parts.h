#pragma once
// Pieces the configurator's windows build alike: the OK and Cancel row, the centred column of
// tall buttons, a panel dialog that fits its controls, and a folder picker that stores what it
// picks relative to the configurator's folder.
#include <span>
#include <utility>

#include <wx/string.h>

class wxDialog;
class wxSizer;
class wxTextCtrl;
class wxWindow;

// OK (wxID_OK) and Cancel (wxID_CANCEL) in the toolkit's standard order. Stock labels, or
// "OK" (the default button) and "Cancel" when `labelled`.
wxSizer* OkCancelButtons(wxWindow* parent, bool labelled);

// Buttons (identifier, label) of one width and at least 40 pixels high in a column at least
// `minWidth` wide, with 8 pixels left and right, centred between two stretchable spacers.
// `top`, when given, heads the column.
wxSizer* CentredButtonColumn(wxWindow* parent, std::span<const std::pair<int, const char*>> buttons,
                             int minWidth, wxWindow* top = nullptr);

// Puts `panel`'s content into `dialog` at its initial size, or larger where the toolkit's
// controls need more room (a GTK spin control is wider than the sizes were laid out for).
void FitPanel(wxDialog* dialog, wxWindow* panel, wxSizer* content);

// Offers a folder picker starting at `start` (as given, relative or not) and, on OK, puts
// the chosen folder relative to the configurator's folder into `field`.
void BrowseFolderInto(wxWindow* parent, wxTextCtrl* field, const wxString& message,
                      const wxString& start);
