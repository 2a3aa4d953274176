/*
 * Implements the sensitivity-curve editor in three layers. ZoneEditorCtrl owns the list of zones
 * and keeps a wxGrid and a ZoneBarPanel in step with it, and ZoneEditorDialog wraps that control
 * with a status line and OK and Cancel buttons. Each user change (a cell edit, an added zone or a
 * removed one) updates the list first, then the grid or bar, then raises ZonesChangedEvent. On
 * that event the dialog revalidates and enables OK only for a valid chain. The bar draws only the
 * zones and span it was last handed.
 */
#include "configurator/zone_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "configurator/text.h"

using Zone = Config::Settings::Zone;

// Ids come from wxWindow::NewControlId, so they cannot clash with other ids the toolkit hands out.
const int ID_ADD_ZONE = wxWindow::NewControlId();
const int ID_REMOVE_ZONE = wxWindow::NewControlId();
const wxColour ZonePalette[8] = {
    wxColour(78, 121, 167), wxColour(242, 142, 43),  wxColour(89, 161, 79),
    wxColour(225, 87, 89),  wxColour(118, 183, 178), wxColour(255, 157, 167),
    wxColour(156, 117, 95), wxColour(186, 176, 172),
};
wxDEFINE_EVENT(ZonesChangedEvent, wxCommandEvent);

namespace {

enum Column { kStartColumn = 0, kEndColumn = 1, kFactorColumn = 2 };

// A bound typed into the grid: any base-10 integer, kept as its low 16 bits as the game
// stores it; false when the text is not a whole number.
bool ParseBound(const wxString& text, std::uint16_t& bound) {
  long long value = 0;
  if (!text.ToLongLong(&value, 10)) {
    return false;
  }
  // Going through unsigned long long keeps the two's-complement bits, so "-1" becomes 65535 and
  // "70000" becomes 4464. When it returns false, the caller's bound is left as it was.
  bound = static_cast<std::uint16_t>(static_cast<unsigned long long>(value));
  return true;
}

}  // namespace

wxBEGIN_EVENT_TABLE(ZoneBarPanel, wxPanel) EVT_PAINT(ZoneBarPanel::OnPaint)
    EVT_SIZE(ZoneBarPanel::OnSize) wxEND_EVENT_TABLE()

        ZoneBarPanel::ZoneBarPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY) {
  // Paint-style background suits wxAutoBufferedPaintDC and skips the erase pass, so OnPaint clears
  // the whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // At 40 pixels tall, with OnPaint's 4-pixel margins above and below, the columns are 32 pixels
  // high.
  SetMinSize(wxSize(-1, 40));
}

ZoneBarPanel::~ZoneBarPanel() = default;

void ZoneBarPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Clears to the parent's colour so the margins around the columns blend with the editor around
  // them.
  const wxColour background =
      GetParent() != nullptr ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  if (zones.empty()) {
    return;
  }
  const wxSize client = GetClientSize();
  const int width = client.x;
  const int height = client.y;
  const int barHeight = height - 8;
  // Pixels per axis unit, with the first zone's start at x = 0. Width 400 and zones 0-1000 and
  // 1000-3000 give span 3000 and scale 0.133, so the second zone runs from x 133 to 400.
  const double scale = static_cast<double>(width) / span;
  const int first = zones.front().start;
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const Zone& zone = zones[i];
    const int x0 = static_cast<int>(std::lround((zone.start - first) * scale));
    const int x1 = static_cast<int>(std::lround((zone.end - first) * scale));
    // A zone too narrow to round to a pixel still gets one, so it stays visible.
    const int zoneWidth = std::max(x1 - x0, 1);
    const wxColour colour = ZonePalette[i % 8];
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The lightened colour fills the whole column; the full colour then covers its lower part.
    dc.SetBrush(wxBrush(colour.ChangeLightness(170)));
    dc.DrawRectangle(x0, 4, zoneWidth, barHeight);
    // A factor of 0.5 on a 32-pixel column fills the lower 16 pixels; because of truncation, a
    // very small factor fills nothing.
    const int fillHeight = static_cast<int>(barHeight * zone.factor);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x0, 4 + barHeight - fillHeight, zoneWidth, fillHeight);
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID));
    // A white line at each zone's left edge separates neighbours of similar colour.
    dc.DrawLine(x0, 4, x0, height - 4);
  }
  // The grey frame is drawn last, over all columns, across the full width.
  dc.SetPen(wxPen(wxColour(180, 180, 180), 1, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 4, width, barHeight);
}

void ZoneBarPanel::OnSize(wxSizeEvent& event) {
  // The drawing scales with the width, so a resize repaints everything; Skip lets the panel's own
  // size handling continue.
  Refresh(true);
  event.Skip();
}

// Buttons are routed by id through this static table, while the grid's events are bound on the
// grid in the constructor.
wxBEGIN_EVENT_TABLE(ZoneEditorCtrl, wxPanel) EVT_BUTTON(ID_ADD_ZONE, ZoneEditorCtrl::OnAddZone)
    EVT_BUTTON(ID_REMOVE_ZONE, ZoneEditorCtrl::OnRemoveZone) wxEND_EVENT_TABLE()

        ZoneEditorCtrl::ZoneEditorCtrl(wxWindow* parent)
    : wxPanel(parent, wxID_ANY) {
  bar = new ZoneBarPanel(this);
  grid = new wxGrid(this, wxID_ANY);
  // Columns follow the Column enum; rows are added and removed only by RefreshGrid.
  grid->CreateGrid(0, 3, wxGrid::wxGridSelectCells);
  grid->SetColLabelValue(kStartColumn, "Start");
  grid->SetColLabelValue(kEndColumn, "End");
  grid->SetColLabelValue(kFactorColumn, "Factor");
  grid->SetRowLabelSize(30);
  grid->SetColSize(kStartColumn, 120);
  grid->SetColSize(kEndColumn, 120);
  grid->SetColSize(kFactorColumn, 100);
  grid->SetDefaultCellAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
  grid->DisableDragRowSize();
  addButton = new wxButton(this, ID_ADD_ZONE, "+ Add Zone");
  removeButton = new wxButton(this, ID_REMOVE_ZONE, "- Remove Selected");

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(bar, 0, wxEXPAND | wxBOTTOM, 6);
  column->Add(grid, 1, wxEXPAND | wxBOTTOM, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(addButton, 0, wxRIGHT, 6);
  buttons->Add(removeButton);
  column->Add(buttons);
  SetSizer(column);

  grid->Bind(wxEVT_GRID_CELL_CHANGED, &ZoneEditorCtrl::OnCellChanged, this);
  grid->Bind(wxEVT_GRID_SELECT_CELL, &ZoneEditorCtrl::OnSelectCell, this);
}

ZoneEditorCtrl::~ZoneEditorCtrl() = default;

void ZoneEditorCtrl::SetZones(const std::vector<Zone>& newZones) {
  zones = newZones;
  RefreshGrid();
  UpdateBar();
}

void ZoneEditorCtrl::RefreshGrid() {
  // Held for the whole refill, so OnCellChanged passes over any cell-change event raised while the
  // grid is being rewritten.
  updating = true;
  const int wanted = static_cast<int>(zones.size());
  const int rows = grid->GetNumberRows();
  if (rows < wanted) {
    grid->AppendRows(wanted - rows);
  } else if (rows > wanted) {
    // Rows are deleted from the top, which does no harm because every remaining row is rewritten
    // from zones below.
    grid->DeleteRows(0, rows - wanted);
  }
  const wxColour even(245, 248, 255);
  const wxColour odd(255, 255, 255);
  for (int row = 0; row < wanted; ++row) {
    SetRow(row);
    for (int col = 0; col < 3; ++col) {
      grid->SetCellBackgroundColour(row, col, row % 2 == 0 ? even : odd);
    }
  }
  grid->ForceRefresh();
  updating = false;
}

void ZoneEditorCtrl::SetRow(int row) {
  const Zone& zone = zones[static_cast<std::size_t>(row)];
  grid->SetCellValue(row, kStartColumn, wxString::Format("%d", static_cast<int>(zone.start)));
  grid->SetCellValue(row, kEndColumn, wxString::Format("%d", static_cast<int>(zone.end)));
  grid->SetCellValue(row, kFactorColumn, wxString::Format("%.4f", zone.factor));
}

void ZoneEditorCtrl::UpdateBar() {
  bar->zones = zones;
  // The span is at least 1, so OnPaint never divides by zero, even for an empty list or one whose
  // last end does not pass the first start.
  bar->span = zones.empty() ? 1 : std::max(zones.back().end - zones.front().start, 1);
  bar->Refresh(true);
}

void ZoneEditorCtrl::NotifyChanged() {
  wxCommandEvent changed(ZonesChangedEvent, GetId());
  changed.SetEventObject(this);
  // ProcessWindowEvent delivers the event to handlers bound on this control, which is where
  // ZoneEditorDialog binds OnZonesChanged.
  ProcessWindowEvent(changed);
}

void ZoneEditorCtrl::OnCellChanged(wxGridEvent& event) {
  const int row = event.GetRow();
  // An event for a row the list does not hold is passed on without touching the list.
  if (updating || row < 0 || row >= static_cast<int>(zones.size())) {
    event.Skip();
    return;
  }
  // All three cells of the row are reparsed, not only the one edited. A cell whose text does not
  // parse leaves that field as the list had it.
  Zone zone = zones[static_cast<std::size_t>(row)];
  ParseBound(grid->GetCellValue(row, kStartColumn), zone.start);
  ParseBound(grid->GetCellValue(row, kEndColumn), zone.end);
  double factor = 0.0;
  // ToCDouble parses in the C locale, so "0.25" reads the same whatever separator the user's
  // locale uses. The factor is not clamped here; ValidateZones reports one out of range.
  if (grid->GetCellValue(row, kFactorColumn).ToCDouble(&factor)) {
    zone.factor = factor;
  }
  zones[static_cast<std::size_t>(row)] = zone;
  UpdateBar();
  NotifyChanged();
  event.Skip();
}

void ZoneEditorCtrl::OnSelectCell(wxGridEvent& event) {
  // Enabled only while at least two rows exist, matching the guard at the top of OnRemoveZone.
  removeButton->Enable(grid->GetNumberRows() > 1);
  event.Skip();
}

void ZoneEditorCtrl::OnAddZone(wxCommandEvent&) {
  // With an empty list the first zone is 0 to 1000 at factor 0.5. Otherwise the new zone continues
  // the chain: after 1000-3000 at 0.6 comes 3000-5000 at 0.65, with the factor capped at 1.
  Zone added{0, 1000, 0.5};
  if (!zones.empty()) {
    const Zone& last = zones.back();
    added.start = last.end;
    // kept: the width is added in 16 bits, so a zone past 65535 wraps and fails the check
    added.end = static_cast<std::uint16_t>(last.end + (last.end - last.start));
    added.factor = std::min(last.factor + 0.05, 1.0);
  }
  zones.push_back(added);
  RefreshGrid();
  UpdateBar();
  NotifyChanged();
  const int lastRow = static_cast<int>(zones.size()) - 1;
  // Puts the cursor on the new row's start cell and scrolls it into view, ready for editing.
  grid->SetGridCursor(lastRow, kStartColumn);
  grid->MakeCellVisible(lastRow, kStartColumn);
  removeButton->Enable(true);
}

void ZoneEditorCtrl::OnRemoveZone(wxCommandEvent&) {
  if (zones.size() < 2) {
    return;
  }
  std::vector<int> rows;
  // Whole selected rows are taken first; if none are selected, the row holding the grid cursor is
  // used instead.
  for (const int row : grid->GetSelectedRows()) {
    rows.push_back(row);
  }
  if (rows.empty()) {
    const int cursor = grid->GetGridCursorRow();
    if (cursor < 0) {
      return;
    }
    rows.push_back(cursor);
  }
  // Rows are erased from the highest down, so each erase leaves the indexes still to come
  // unchanged: rows 1 and 3 erase 3, then 1.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  for (const int row : rows) {
    if (row >= 0 && row < static_cast<int>(zones.size())) {
      zones.erase(zones.begin() + row);
    }
  }
  RefreshGrid();
  UpdateBar();
  NotifyChanged();
  removeButton->Enable(zones.size() >= 2);
}

wxString ZoneEditorCtrl::ValidateZones() const {
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const Zone& zone = zones[i];
    const int n = static_cast<int>(i) + 1;
    // Checks run per zone in this order and the first failure is returned, with zones numbered
    // from 1. Zones 0-1000 and 1200-2000 give "Gap between zone 1 (end=1000) and zone 2
    // (start=1200)". An empty list passes and yields "".
    if (!(zone.start < zone.end)) {
      return wxString::Format("Zone %d: start (%d) must be less than end (%d).", n,
                              static_cast<int>(zone.start), static_cast<int>(zone.end));
    }
    if (zone.factor < 0.0 || zone.factor > 1.0) {
      return wxString::Format("Zone %d: factor (%.4f) must be in [0, 1].", n, zone.factor);
    }
    if (i > 0 && zone.start != zones[i - 1].end) {
      return wxString::Format("Gap between zone %d (end=%d) and zone %d (start=%d).", n - 1,
                              static_cast<int>(zones[i - 1].end), n, static_cast<int>(zone.start));
    }
  }
  return "";
}

wxBEGIN_EVENT_TABLE(ZoneEditorDialog, wxDialog) EVT_BUTTON(wxID_OK, ZoneEditorDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, ZoneEditorDialog::OnCancel) wxEND_EVENT_TABLE()

        ZoneEditorDialog::ZoneEditorDialog(wxWindow* parent, const std::vector<Zone>& zones,
                                           const wxString& title, const wxPoint& position,
                                           const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, position, size, kDialogStyle) {
  SetMinSize(wxSize(420, 380));
  editor = new ZoneEditorCtrl(this);
  editor->SetZones(zones);
  editor->Bind(ZonesChangedEvent, &ZoneEditorDialog::OnZonesChanged, this);

  status =
      new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
  okButton = new wxButton(this, wxID_OK, "OK");
  okButton->SetDefault();
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(editor, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(status, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  bottom->Add(okButton, 0, wxRIGHT, 6);
  bottom->Add(cancel);
  column->Add(bottom, 0, wxEXPAND | wxALL, 10);
  SetSizer(column);
  Layout();
  Centre(wxBOTH);
  // SetZones ran before the status line existed and sends no event, so the status and the OK
  // button are set here once.
  UpdateStatus();
}

ZoneEditorDialog::~ZoneEditorDialog() = default;

void ZoneEditorDialog::UpdateStatus() {
  const wxString fault = editor->ValidateZones();
  if (fault.empty()) {
    const std::size_t count = editor->GetZones().size();
    status->SetLabel(wxString::FromUTF8("\u2713  ") + wxString::Format("%d zone%s valid",
                                                                       static_cast<int>(count),
                                                                       count == 1 ? "" : "s"));
    status->SetForegroundColour(wxColour(0, 130, 0));
  } else {
    status->SetLabel(wxString::FromUTF8("\u26A0  ") + fault);
    status->SetForegroundColour(wxColour(190, 0, 0));
  }
  okButton->Enable(fault.empty());
  // Laid out again because the label's length changes with the message.
  Layout();
}

void ZoneEditorDialog::OnZonesChanged(wxCommandEvent& event) {
  UpdateStatus();
  event.Skip();
}

void ZoneEditorDialog::OnOK(wxCommandEvent&) {
  // Checked again here so that OK closes the dialog only on a valid list, whatever enabled the
  // button.
  if (editor->ValidateZones().empty()) {
    EndModal(wxID_OK);
  }
}

void ZoneEditorDialog::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }
