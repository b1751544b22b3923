/*
 * Hosts a property sheet in a scrolling view, with a row of picture buttons and, for a parameter
 * document, a tree, a filter pane and group buttons, all children of the sheet. Create makes the
 * windows from the pages already in m_pPages; OnInitialUpdate then builds the command row, sizes
 * the frame and fills the tree. After that m_bLayoutDone lets size changes refit everything
 * through FitSheetToView. A tree selection first commits the pending edit, which can refuse the
 * change, then sets the mode and has the view show the page list, the filter pane or the group
 * buttons.
 */
#include "editors/sheet_view.h"

#include <algorithm>
#include <random>
#include <strings.h>

#include "editors/prm_edit_doc.h"
#include "editors/prm_pages.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"
#include "uikit/frames.h"

FW_IMPLEMENT_DYNAMIC(CUieSheet, fw::CPropertySheet)
FW_IMPLEMENT_DYNAMIC(CUieParamTree, fw::CTreeCtrl)
FW_IMPLEMENT_DYNAMIC(CUieNewSheetView, fw::CScrollView)

namespace {

constexpr int kParamSheetWidth = 756, kPositioningSheetWidth = 696;
constexpr int kCommandBarGrowth = 55;
constexpr int kTile = 70;
constexpr int kTilesPerRow = 5;
constexpr int kCommandPictures = 8;
constexpr int kMinParamWidth = 960, kMinParamHeight = 400;
constexpr int kMinOtherWidth = 600, kMinOtherHeight = 300;
constexpr fw::UINT kSizeMaxShow = 3;  // the size type of a window shown again when another is maximised

// The command row, left to right: text, command.
struct CommandSpec {
  int text;
  fw::UINT command;
};
// BuildCommandBar walks this table from its end while x grows, so the last entry gets picture 0
// and the leftmost place, and the first entry picture 7 and the rightmost. A new or moved entry
// shifts the picture index of those before it.
constexpr CommandSpec kCommandRow[] = {
    {mqd9::IDS_PRM_BUTTON_CLOSE, fw::ID_FILE_CLOSE},        {mqd9::IDS_PRM_BUTTON_PARA_INFO, mqd9::ID_PRM_VIEW_PARAM_INFO},
    {mqd9::IDS_PRM_BUTTON_FILE_INFO, mqd9::ID_PRM_VIEW_FILE_INFO}, {mqd9::IDS_PRM_BUTTON_INITIALISE, mqd9::ID_PRM_VIEW_INITIALISE},
    {mqd9::IDS_PRM_BUTTON_COMPARE, mqd9::ID_PRM_VIEW_COMPARE},     {mqd9::IDS_PRM_BUTTON_SEND_ALL, mqd9::ID_PRM_VIEW_SEND_ALL},
    {mqd9::IDS_PRM_BUTTON_SEND_CHANGED, mqd9::ID_PRM_VIEW_SEND_CHANGED},
    {mqd9::IDS_PRM_BUTTON_READ_AGAIN, mqd9::ID_PRM_VIEW_READ_ALL},
};

// The picture of command-row image i: tile i of bitmap 347, made once.
fw::CBitmap* CommandPicture(int i) {
  // The cache is shared by all views and lives as long as the program. A failed lookup is not
  // remembered, so the next call tries again. The index must lie in 0 to 7, as the slot access
  // does not check it.
  static std::array<std::unique_ptr<fw::CBitmap>, kCommandPictures> pictures;
  auto& slot = pictures[static_cast<std::size_t>(i)];
  if (slot) return slot.get();
  const win::ResBitmap* sheet = fw::FindBitmapResource(mqd9::IDB_PRM_COMMANDS);
  if (!sheet || !sheet->argb) return nullptr;
  // Tile 7 lies in column 7 % 5 = 2 of row 7 / 5 = 1, so it starts at (140, 70).
  const int x0 = kTile * (i % kTilesPerRow), y0 = kTile * (i / kTilesPerRow);
  // A sheet too small for the tile gives no picture, and the button is then made without one;
  // reading on would run past the pixel array.
  if (x0 + kTile > sheet->width || y0 + kTile > sheet->height) return nullptr;
  std::vector<std::uint32_t> tile(static_cast<std::size_t>(kTile * kTile));
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x)
      tile[static_cast<std::size_t>(y * kTile + x)] =
          sheet->argb[static_cast<std::size_t>((y0 + y) * sheet->width + x0 + x)];
  slot = std::make_unique<fw::CBitmap>();
  slot->CreateFromPixels(kTile, kTile, tile.data());
  return slot.get();
}

// The combination counts in either order of pressing: a switch key while Ctrl is held, or Ctrl
// while a switch key is held. GetKeyState is negative for a key that is down.
bool IsCtrlKeyCombo(fw::UINT key) {
  const bool ctrl_down = fw::GetKeyState(fw::VK_CONTROL) < 0;
  const bool switch_key = key == fw::VK_TAB || key == fw::VK_PRIOR || key == fw::VK_NEXT;
  if (switch_key && ctrl_down) return true;
  if (key == fw::VK_CONTROL)
    return fw::GetKeyState(fw::VK_TAB) < 0 || fw::GetKeyState(fw::VK_PRIOR) < 0 ||
           fw::GetKeyState(fw::VK_NEXT) < 0;
  return false;
}

CPrmChartEditPageBase* AsPage(fw::CWnd* wnd) { return dynamic_cast<CPrmChartEditPageBase*>(wnd); }

}  // namespace

// The height less 24 mm is turned into points, less 18 points, at 12 points a line, with one line
// kept back. For 297 mm: 273 / 25.4 * 72 = 773.9, less 18 is 755.9, over 12 is 62.99, cut to 62,
// so 61 lines. A very small height gives 0 or less, which UieSheetPageCount takes as a single
// page.
int UieSheetLinesPerPage(int vert_size_mm) {
  return static_cast<int>(((vert_size_mm - 24) / 25.4 * 72 - 18) / 12) - 1;
}

// Rounds up, and counts the header lines once for the whole print, not once a page. With 99 lines,
// 4 header lines and 61 a page: (103 + 60) / 61 = 2. Nothing to print still gives one page.
int UieSheetPageCount(int lines, int header_lines, int per_page) {
  if (per_page <= 0) return 1;
  const int total = std::max(0, lines) + header_lines;
  return std::max(1, (total + per_page - 1) / per_page);
}

// ---- CUieSheet

CUieSheet::CUieSheet(int button_slots) : m_nButtonSlots(static_cast<std::size_t>(button_slots)) {
  m_buttons.reserve(m_nButtonSlots);
}

CUieSheet::~CUieSheet() = default;

int CUieSheet::OnCreate(fw::CREATESTRUCT* cs) {
  if (fw::CPropertySheet::OnCreate(cs) == -1) return -1;
  // The size is in tenths of a point, so 90 is 9 points. The group buttons use this same font
  // object, so it has to live as long as they do.
  m_font.CreatePointFont(90, fw::LoadString(mqd9::IDS_PRM_SHEET_FONT).c_str());
  SetFont(&m_font);
  return 0;
}

bool CUieSheet::OnNotify(fw::WPARAM wparam, fw::LPARAM lparam, fw::LRESULT* result) {
  auto* hdr = reinterpret_cast<fw::NMHDR*>(lparam);
  // Every key press in the tab control ends here and does not reach the base class; Space also
  // moves the focus into the active page.
  if (hdr && hdr->code == fw::TCN_KEYDOWN && hdr->idFrom == fw::AFX_IDC_TAB_CONTROL) {
    if (reinterpret_cast<fw::NMTCKEYDOWN*>(lparam)->wVKey == fw::VK_SPACE)
      if (fw::CPropertyPage* page = GetActivePage(); page && page->m_hWnd) page->SetFocus();
    *result = 0;
    return true;
  }
  return fw::CPropertySheet::OnNotify(wparam, lparam, result);
}

void CUieSheet::LayoutPages(int width, int height, int) {
  // With a tree the tab control starts at 208, right of the tree, which ends at 200. For a width
  // of 756 it covers 208 to 748, and the page lies 4 pixels inside it, from 212 to 744. The active
  // page alone is moved here.
  const int x = m_bParam ? 208 : 8;
  if (fw::CTabCtrl* tab = GetTabControl()) tab->MoveWindow(x, 76, width - 8 - x, height - 63);
  if (fw::CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
    page->MoveWindow(x + 4, 97, width - 16 - x, height - 88);
}

void CUieSheet::GrowForCommandBar(bool positioning) {
  // Adds to the present height, so a second call would grow the sheet again. The position is kept.
  const fw::CRect r = GetWindowRect();
  SetWindowPos(nullptr, 0, 0, positioning ? kPositioningSheetWidth : kParamSheetWidth, r.Height() + kCommandBarGrowth,
               fw::SWP_NOMOVE | fw::SWP_NOZORDER | fw::SWP_NOACTIVATE);
}

// ---- CUieParamTree

CUieParamTree::CUieParamTree(CUieNewSheetView* view) : view_(view) {
  // The parent sheet hands the tree's own notifications back to it, and the tree answers them
  // itself. view_ is a plain pointer: the view owns this tree.
  MapReflectNotify(fw::TVN_SELCHANGING, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    OnSelChanging(hdr, result);
    return true;
  });
  MapReflectNotify(fw::TVN_SELCHANGED, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    OnSelChanged(hdr, result);
    return true;
  });
}

bool CUieParamTree::PreTranslateMessage(fw::MSG* msg) {
  // Outside the page list the sheet's page switching keys do nothing.
  if (msg->message == fw::WM_KEYDOWN && m_nMode != kTreeModePageList && IsCtrlKeyCombo(static_cast<fw::UINT>(msg->wParam)))
    return true;
  return fw::CTreeCtrl::PreTranslateMessage(msg);
}

// Runs before the selection moves, so m_nMode is still the mode being left and tells which page
// may hold a pending value. A result of 1 keeps the old selection, so a refused value stays on
// screen with its page.
void CUieParamTree::OnSelChanging(fw::NMHDR*, fw::LRESULT* result) {
  bool allowed = true;
  if (m_nMode == kTreeModePageList) {
    if (CPrmChartEditPageBase* page = AsPage(view_->GetSheet()->GetActivePage())) allowed = page->CommitPendingEdit();
  } else if (m_nMode > kTreeModePageList) {
    if (CPrmChartEditPageFilTab* pane = view_->GetFilterPane(); pane && pane->GetPage())
      allowed = pane->GetPage()->CommitPendingEdit();
  }
  *result = allowed ? 0 : 1;
}

// Sets the mode and mask before calling the view, and recognises an item by comparing handles with
// the view's table: 5 is the page list, 6 the changed parameters, 0 to 4 the function groups.
// Anything else, such as the parent node of the groups, shows the group buttons.
void CUieParamTree::OnSelChanged(fw::NMHDR* hdr, fw::LRESULT*) {
  const fw::HTREEITEM item = reinterpret_cast<fw::NMTREEVIEW*>(hdr)->itemNew.hItem;
  if (item == view_->GetTreeItem(5)) {
    m_nMode = kTreeModePageList;
    m_nMask = 0;
    view_->ShowPageList();
    return;
  }
  if (item == view_->GetTreeItem(6)) {
    m_nMode = kTreeModeChanged;
    m_nMask = 0;
    view_->ShowGroupFilter(0);
    return;
  }
  for (int j = 0; j < 5; ++j) {
    if (item != view_->GetTreeItem(j)) continue;
    m_nMode = kTreeModeFunctionGroup;
    // BuildTree stored the group's mask as the item data, so the filter needs no second lookup in
    // the data set.
    m_nMask = static_cast<int>(GetItemData(item));
    view_->ShowGroupFilter(m_nMask);
    return;
  }
  m_nMode = kTreeModeGroupMenu;
  m_nMask = 0;
  view_->ShowGroupMenu();
}

// ---- CUieNewSheetView: creation

CUieNewSheetView::CUieNewSheetView() {
  // One command ID per tree item, in the same order; OnGroupButton gets the index back by
  // subtracting the first ID.
  MapCommandRange(kGroupButtonFirst, kGroupButtonFirst + kTreeItems - 1, [this](fw::UINT id) { OnGroupButton(id); });
}

CUieNewSheetView::~CUieNewSheetView() {
  // The sheet lets go of its pages before they go.
  m_commands.clear();
  for (auto& b : m_groupButtons) b.reset();
  m_pSheet.reset();
  // The view owns these pages although the sheet displays them, so they are deleted here, once the
  // sheet no longer refers to them.
  for (fw::CPropertyPage*& page : m_pPages) {
    delete page;
    page = nullptr;
  }
}

bool CUieNewSheetView::Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
                              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context) {
  if (!fw::CScrollView::Create(class_name, window_name, style, rect, parent, id, context)) return false;
  m_pSheet = std::make_unique<CUieSheet>(8);
  // The pages must be in m_pPages before Create runs; empty slots are skipped.
  for (fw::CPropertyPage* page : m_pPages)
    if (page) m_pSheet->AddPage(page);
  // Decided before the sheet's window exists, because the layout and the choice of child windows
  // below depend on it. Without a context or a document the view counts as no parameter view.
  m_bParam = context && context->m_pCurrentDoc && context->m_pCurrentDoc->IsKindOf(FW_RUNTIME_CLASS(CPrmNewEditDoc));
  m_pSheet->m_bParam = m_bParam;
  m_pSheet->EnableStackedTabs(false);
  bool ok = m_pSheet->Create(this, fw::WS_CHILD | fw::DS_CONTROL | fw::DS_SETFOREGROUND | fw::DS_SETFONT |
                                       fw::DS_FIXEDSYS | fw::DS_CONTEXTHELP);
  if (ok && m_bParam) ok = CreateTree() && CreateFilterPane() && CreateGroupButtons();
  // A failure in any of the steps destroys the whole window, so a view that was created has all
  // its parts.
  if (!ok) {
    DestroyWindow();
    return false;
  }
  Invalidate();
  ShowWindow(fw::SW_SHOW);
  if (fw::CFrameWnd* frame = GetParentFrame())
    if (auto* child = dynamic_cast<fw::CMDIChildWnd*>(frame)) child->MDIActivate();
  return true;
}

// The rectangle here is provisional; BuildCommandBar and FitSheetToView place the tree again.
bool CUieNewSheetView::CreateTree() {
  m_pTree = std::make_unique<CUieParamTree>(this);
  if (!m_pTree->Create(fw::WS_CHILD | fw::WS_VISIBLE | fw::WS_TABSTOP | fw::TVS_HASBUTTONS | fw::TVS_HASLINES |
                           fw::TVS_LINESATROOT | fw::TVS_SHOWSELALWAYS,
                       fw::CRect(10, 80, 200, 300), m_pSheet.get(), kTreeId))
    return false;
  m_pTree->ModifyStyleEx(0, fw::WS_EX_CLIENTEDGE);
  m_treeFont.CreatePointFont(90, fw::LoadString(mqd9::IDS_PRM_SHEET_FONT).c_str());
  m_pTree->SetFont(&m_treeFont);
  return true;
}

bool CUieNewSheetView::CreateFilterPane() {
  m_pFilterPane = std::make_unique<CPrmChartEditPageFilTab>();
  if (!m_pFilterPane->Create(mqd9::IDD_PRM_FILTER_TAB, m_pSheet.get())) return false;
  const fw::CRect r = m_pFilterPane->GetClientRect();
  m_pFilterPane->MoveWindow(0, 0, r.Width(), r.Height());
  m_pFilterPane->ShowWindow(fw::SW_SHOW);
  return true;
}

bool CUieNewSheetView::CreateGroupButtons() {
  for (int i = 0; i < kTreeItems; ++i) {
    auto button = std::make_unique<fw::CButton>();
    std::string caption;
    // The first five captions stay empty until SetGroupButtonTexts takes the group names from the
    // data set.
    if (i == 5) caption = fw::LoadString(mqd9::IDS_PRM_TREE_LIST);
    if (i == 6) caption = fw::LoadString(mqd9::IDS_PRM_TREE_CHANGED);
    // Created without WS_VISIBLE: the buttons appear when ShowGroupMenu shows them. They stand 40
    // pixels apart and are 25 high, so button 2 covers 180 to 205.
    if (!button->Create(caption.c_str(), fw::WS_CHILD | fw::WS_TABSTOP | fw::BS_PUSHBUTTON,
                        fw::CRect(300, 100 + 40 * i, 600, 125 + 40 * i), m_pSheet.get(), kGroupButtonFirst + i))
      return false;
    button->SetFont(&m_pSheet->m_font);
    m_groupButtons[static_cast<std::size_t>(i)] = std::move(button);
  }
  return true;
}

// ---- First layout

bool CUieNewSheetView::IsPositioningDocument() const {
  // Told by the file extension of the document's template, in any case of letters. Without a
  // document or template the answer is false, which gives the wider sheet.
  fw::CDocument* doc = GetDocument();
  if (!doc || !doc->GetDocTemplate()) return false;
  const std::string ext = doc->GetDocTemplate()->GetDocString(fw::CDocTemplate::filterExt);
  return ::strcasecmp(ext.c_str(), ".V9L") == 0 || ::strcasecmp(ext.c_str(), ".V9V") == 0;
}

int CUieNewSheetView::SheetWidth() const { return IsPositioningDocument() ? kPositioningSheetWidth : kParamSheetWidth; }

// Null for a command without a button, among them ID_PRM_VIEW_PARAM_INFO, which BuildCommandBar
// leaves out.
fw::CButton* CUieNewSheetView::GetCommandButton(fw::UINT command) const {
  for (const CommandEntry& e : m_commands)
    if (e.button && static_cast<fw::UINT>(e.button->GetDlgCtrlID()) == command) return e.button.get();
  return nullptr;
}

// Makes the buttons, gives the sheet its first size and then fits the frame around it. The sheet
// stays hidden meanwhile. It grows the sheet and appends to m_commands, so it is meant to run once
// per view.
void CUieNewSheetView::BuildCommandBar() {
  m_pSheet->ShowWindow(fw::SW_HIDE);
  const bool positioning = IsPositioningDocument();
  m_pSheet->GrowForCommandBar(positioning);
  // Made from the last entry to the first: the picture index follows that order.
  int p = 0;
  int image = 0;
  // The picture index advances in the loop header, so the entry skipped below still uses up its
  // number and the next one keeps picture 7.
  for (auto it = std::rbegin(kCommandRow); it != std::rend(kCommandRow); ++it, ++image) {
    if (it->command == mqd9::ID_PRM_VIEW_PARAM_INFO) continue;  // picture 6 stays unused
    CommandEntry entry;
    entry.button = std::make_unique<fw::CButton>();
    if (entry.button->Create(fw::LoadString(it->text).c_str(), fw::WS_CHILD | fw::WS_VISIBLE | fw::WS_TABSTOP | fw::BS_BITMAP,
                             fw::CRect(p + 5, 0, p + 5 + kTile, kTile), m_pSheet.get(), it->command)) {
      if (fw::CBitmap* picture = CommandPicture(image)) entry.button->SetBitmap(picture);
    }
    // Wider steps after pictures 0, 2 and 5 set the groups apart: the buttons start at 5, 105,
    // 180, 280, 355, 430 and 530. The skipped entry takes no space.
    p += image == 0 || image == 2 || image == 5 ? 100 : 75;
    m_commands.push_back(std::move(entry));
  }

  const int width = SheetWidth();
  // Measured after GrowForCommandBar, so h already holds the added 55 pixels.
  const int h = m_pSheet->GetWindowRect().Height();
  m_pSheet->MoveWindow(0, 0, width, h + 90);
  m_pSheet->LayoutPages(width, positioning ? h : h - 3);
  if (m_bParam && m_pTree) m_pTree->MoveWindow(10, 80, 190, h - 68);

  // The child frame holds the view's area (0, 70)-(width, h + 90).
  if (fw::CFrameWnd* frame = GetParentFrame(); frame && frame->IsChild(this)) {
    const bool maximised = frame->IsZoomed();
    // The sizes below must be those of the normal window; measured while maximised they would give
    // a wrong border difference. The frame is maximised again at the end.
    if (maximised) frame->ShowWindow(fw::SW_RESTORE);
    // At least the smallest view, so that the window opens without scroll bars.
    const fw::CRect need(0, 70, std::max(width, m_bParam ? kMinParamWidth : kMinOtherWidth),
                         std::max(h + 90, 70 + (m_bParam ? kMinParamHeight : kMinOtherHeight)));
    const fw::CRect view_rect = GetWindowRect();
    const fw::CRect frame_rect = frame->GetWindowRect();
    fw::CRect client_need = need;
    CalcWindowRect(&client_need);
    // The frame keeps whatever it has around the view and changes by the view's shortfall: a frame
    // of 800 with a view of 700 that needs 964 becomes 800 + 964 - 700 = 1064 wide.
    const int fw_w = frame_rect.Width() + client_need.Width() - view_rect.Width();
    const int fw_h = frame_rect.Height() + client_need.Height() - view_rect.Height();
    fw::WINDOWPLACEMENT wp;
    frame->GetWindowPlacement(&wp);
    if (maximised) {
      // The generator is seeded once and shared by all views. It puts the restored window's corner
      // at 15 to 39 in each direction, while a window that was not maximised keeps its corner.
      static std::minstd_rand random(std::random_device{}());
      const int x = 15 + static_cast<int>(random() % 25), y = 15 + static_cast<int>(random() % 25);
      wp.rcNormalPosition = fw::CRect(x, y, x + fw_w, y + fw_h);
    } else {
      wp.rcNormalPosition.right = wp.rcNormalPosition.left + fw_w;
      wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + fw_h;
    }
    wp.showCmd = fw::SW_SHOWNORMAL;
    frame->SetWindowPlacement(&wp);
    if (maximised) frame->ShowWindow(fw::SW_MAXIMIZE);
  }
  // Set after the frame has its size: the size changes caused above leave the sheet alone, and
  // OnSize refits it from now on.
  m_bLayoutDone = true;
  m_pSheet->ShowWindow(fw::SW_SHOW);
}

std::vector<std::pair<std::string, int>> CUieNewSheetView::FunctionGroups() const {
  std::vector<std::pair<std::string, int>> groups;
  auto* doc = dynamic_cast<CPrmNewEditDoc*>(GetDocument());
  if (!doc) return groups;
  // The names and masks come from set 0, so the document must hold at least one data set. Any
  // other kind of document gives an empty list.
  const CPrmNewDataSet* set = doc->GetDataSet(0);
  for (const SPrdParaGroup_Data& g : set->Groups) groups.emplace_back(PrdGetText(g.GroupName), int{g.GroupMaskBit});  // copy: the record is packed
  return groups;
}

void CUieNewSheetView::BuildTree() {
  m_pTree->DeleteAllItems();
  const auto groups = FunctionGroups();
  const fw::HTREEITEM by_function = m_pTree->InsertItem(fw::LoadString(mqd9::IDS_PRM_TREE_BY_FUNCTION).c_str());
  // At most five groups are listed, since entries 5 and 6 of m_treeItems belong to the two fixed
  // items. With fewer groups the remaining entries are not filled.
  for (std::size_t j = 0; j < groups.size() && j < 5; ++j) {
    m_treeItems[j] = m_pTree->InsertItem(groups[j].first.c_str(), by_function);
    m_pTree->SetItemData(m_treeItems[j], static_cast<fw::UINT_PTR>(groups[j].second));
  }
  m_treeItems[5] = m_pTree->InsertItem(fw::LoadString(mqd9::IDS_PRM_TREE_LIST).c_str());
  m_treeItems[6] = m_pTree->InsertItem(fw::LoadString(mqd9::IDS_PRM_TREE_CHANGED).c_str());
  m_pTree->Expand(by_function, fw::TVE_EXPAND);
  // The selection comes last because it runs OnSelChanged, which looks the item up in m_treeItems
  // and reads its mask. It opens the filter on the first group, or the group buttons when there
  // are no groups.
  m_pTree->SelectItem(m_treeItems[0] ? m_treeItems[0] : by_function);
}

void CUieNewSheetView::SetGroupButtonTexts() {
  const auto groups = FunctionGroups();
  // A button without a group gets an empty caption; pressing it does nothing, as OnGroupButton
  // finds no tree item for it.
  for (std::size_t j = 0; j < 5; ++j)
    if (m_groupButtons[j]) m_groupButtons[j]->SetWindowText(j < groups.size() ? groups[j].first : std::string());
}

void CUieNewSheetView::OnInitialUpdate() {
  fw::CScrollView::OnInitialUpdate();
  BuildCommandBar();
  if (m_pSheet->GetPageCount() > 0)
    if (fw::CPropertyPage* first = m_pSheet->GetPage(0); first && first->m_hWnd)
      first->PostMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  if (m_bParam) {
    // Selecting the first item in BuildTree already fills the filter pane, which therefore has to
    // exist from Create.
    BuildTree();
    SetGroupButtonTexts();
    const fw::CRect r = GetWindowRect();
    m_pFilterPane->MoveWindow(208, 80, r.Width() - 228, r.Height() - 108);
  }
  // The scroll sizes are the view's raised size, also when no size came yet.
  const fw::CRect client = GetClientRect();
  // Set before ResizeParentToFit, which works from these sizes.
  SetScrollSizes(fw::MM_TEXT, fw::CSize(std::max(client.Width(), m_bParam ? kMinParamWidth : kMinOtherWidth),
                                        std::max(client.Height(), m_bParam ? kMinParamHeight : kMinOtherHeight)));
  ResizeParentToFit(true);
  // The frame opened at least at the smallest view, or maximised, so the view
  // may be wider or taller than the sheet of the first layout, whose size
  // changes came before the layout was done: the sheet then fills the view
  // as after any size change, else the filter pane and the pages reach past
  // its edge (their scroll bars cut off) beside an empty strip of the view.
  const fw::CRect now = GetClientRect();
  const fw::CRect sheet = m_pSheet->GetWindowRect();
  fw::CFrameWnd* frame = GetParentFrame();
  if (frame && m_bLayoutDone && (now.Width() > sheet.Width() || now.Height() > sheet.Height()))
    FitSheetToView(frame, std::max(now.Width(), m_bParam ? kMinParamWidth : kMinOtherWidth),
                   std::max(now.Height(), m_bParam ? kMinParamHeight : kMinOtherHeight));
}

// ---- Size, focus, drawing

void CUieNewSheetView::OnSize(fw::UINT type, int cx, int cy) {
  fw::CFrameWnd* frame = GetParentFrame();
  fw::CView* active = frame ? frame->GetActiveView() : nullptr;
  // While the frame has no active view of its own, as during creation, nothing is laid out and the
  // base class alone sees the size.
  if (!active || active->GetParentFrame() != frame) {
    fw::CScrollView::OnSize(type, cx, cy);
    return;
  }
  // Below the smallest size the content stops shrinking and the view scrolls instead: a parameter
  // view 700 wide is laid out and scrolled as 960.
  cx = std::max(cx, m_bParam ? kMinParamWidth : kMinOtherWidth);
  cy = std::max(cy, m_bParam ? kMinParamHeight : kMinOtherHeight);
  // Minimising is left out, so the sheet is not squeezed to the size of a minimised window.
  if ((type == fw::SIZE_RESTORED || type == fw::SIZE_MAXIMIZED || type == kSizeMaxShow) && m_bLayoutDone &&
      m_pSheet && m_pSheet->m_hWnd)
    FitSheetToView(frame, cx, cy);
  SetScrollSizes(fw::MM_TEXT, fw::CSize(cx, cy));
  fw::CScrollView::OnSize(type, cx, cy);
}

// The sheet, its tab control and active page, the tree and the filter pane
// over a view of cx x cy (already raised to the smallest view).
void CUieNewSheetView::FitSheetToView(fw::CFrameWnd* frame, int cx, int cy) {
  // Drawing is off while the windows move one by one. It must be switched on again on every way
  // out, or the frame stays frozen.
  frame->SetRedraw(false);
  const fw::CRect r = m_pSheet->GetWindowRect();
  fw::CRect at = r;
  // The sheet keeps its place relative to the view, which is not the origin while the view is
  // scrolled.
  ScreenToClient(&at);
  m_pSheet->MoveWindow(at.left, at.top, cx - 1, cy - 1);
  // The offsets make the tab control and the filter pane end at the same right edge. For cx = 960
  // the tab control is 965 - 8 - 208 = 749 wide and the pane 960 - 211 = 749, both from 208 to
  // 957, inside a sheet 959 wide.
  m_pSheet->LayoutPages(cx + 5, cy - 20);
  if (m_bParam) {
    if (m_pTree) m_pTree->MoveWindow(fw::CRect(10, 80, 200, cy - 8));
    if (m_pFilterPane) m_pFilterPane->MoveWindow(208, 76, cx - 211, cy - 81);
  }
  frame->SetRedraw(true);
  // What the moves would have repainted was lost while drawing was off, so the frame and all its
  // children are drawn anew.
  frame->RedrawWindow(nullptr, nullptr, fw::RDW_INVALIDATE | fw::RDW_ERASE | fw::RDW_ALLCHILDREN);
}

void CUieNewSheetView::OnActivateView(bool activate, fw::CView* activate_view, fw::CView* deactive_view) {
  if (!activate) {
    fw::CWnd* focus = fw::CWnd::GetFocus();
    // A handle is kept, not a pointer, because the control may be gone when the view is activated
    // again.
    if (focus && (focus == this || IsChild(focus))) m_hSavedFocus = focus->m_hWnd;
  } else {
    fw::CWnd* saved = m_hSavedFocus ? fw::CWnd::FromHandlePermanent(m_hSavedFocus) : nullptr;
    // The handle is used only if it still names a child of this view. When the view itself had the
    // focus this test fails, and the sheet gets it.
    if (saved && saved->IsWindow() && IsChild(saved)) saved->SetFocus();
    else if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->SetFocus();
  }
  fw::CScrollView::OnActivateView(activate, activate_view, deactive_view);
}

void CUieNewSheetView::OnActivateFrame(fw::UINT state, fw::CFrameWnd* frame) {
  if (state == fw::WA_INACTIVE) {
    // Remembers the focus when the frame's window loses activation as well; OnActivateView is what
    // puts it back.
    fw::CWnd* focus = fw::CWnd::GetFocus();
    if (focus && (focus == this || IsChild(focus))) m_hSavedFocus = focus->m_hWnd;
  }
  fw::CScrollView::OnActivateFrame(state, frame);
}

void CUieNewSheetView::OnPrepareDC(fw::CDC* dc, fw::CPrintInfo* info) { fw::CScrollView::OnPrepareDC(dc, info); }

void CUieNewSheetView::OnDraw(fw::CDC* dc) {
  dc->SetMapMode(fw::MM_TEXT);
  const fw::CRect client = GetClientRect();
  dc->FillSolidRect(&client, static_cast<fw::COLORREF>(dwDlgBackColor));
}

// ---- Mode switches

void CUieNewSheetView::ShowSheetPages(bool show) {
  if (fw::CTabCtrl* tab = m_pSheet->GetTabControl()) tab->ShowWindow(show ? fw::SW_SHOW : fw::SW_HIDE);
  // The pages are hidden in both cases; show governs the tab control alone, and ShowPageList shows
  // the active page afterwards.
  for (int i = 0; i < m_pSheet->GetPageCount(); ++i)
    if (fw::CPropertyPage* page = m_pSheet->GetPage(i); page && page->m_hWnd) page->ShowWindow(fw::SW_HIDE);
}

void CUieNewSheetView::ShowGroupMenu() {
  ShowSheetPages(false);
  if (m_pFilterPane) m_pFilterPane->ShowWindow(fw::SW_HIDE);
  // No parameter is selected in this mode, so the picture pane is emptied.
  if (auto* frame = dynamic_cast<CPrmChildFrame*>(GetParentFrame())) frame->ClearParamInfo();
  for (auto& b : m_groupButtons)
    if (b) {
      b->EnableWindow(true);
      b->ShowWindow(fw::SW_SHOW);
    }
}

void CUieNewSheetView::ShowPageList() {
  // Commits before the grid is refreshed, so that the page shows the value just entered. On a
  // change of selection OnSelChanging has normally done this already, and there is nothing left to
  // commit.
  if (m_pFilterPane && m_pFilterPane->GetPage()) m_pFilterPane->GetPage()->CommitPendingEdit();
  ShowSheetPages(true);
  if (fw::CPropertyPage* page = m_pSheet->GetActivePage(); page && page->m_hWnd) {
    if (CPrmChartEditPageBase* p = AsPage(page)) p->RefreshGrid();
    page->ShowWindow(fw::SW_SHOW);
  }
  if (m_pFilterPane) m_pFilterPane->ShowWindow(fw::SW_HIDE);
  for (auto& b : m_groupButtons)
    if (b) {
      b->ShowWindow(fw::SW_HIDE);
      // Disabled as well as hidden, so that the keyboard cannot reach the buttons; ShowGroupMenu
      // undoes both.
      b->EnableWindow(false);
    }
}

std::string CUieNewSheetView::GetGroupName(int mask) {
  // Mask 0 stands for the changed parameters and is answered before the group table is searched. A
  // mask that no group has gives an empty name.
  if (mask == 0) return fw::LoadString(mqd9::IDS_PRM_TREE_CHANGED);
  for (const auto& [name, group_mask] : FunctionGroups())
    if (group_mask == mask) return name;
  return {};
}

void CUieNewSheetView::ShowGroupFilter(int mask) {
  ShowSheetPages(false);
  const std::string caption = GetGroupName(mask);
  if (m_pFilterPane) {
    // The pane is filled before it is shown.
    m_pFilterPane->SetFilter(mask, caption.c_str());
    m_pFilterPane->ShowWindow(fw::SW_SHOW);
  }
  for (auto& b : m_groupButtons)
    if (b) {
      b->ShowWindow(fw::SW_HIDE);
      b->EnableWindow(false);
    }
}

void CUieNewSheetView::OnGroupButton(fw::UINT id) {
  const int i = static_cast<int>(id - kGroupButtonFirst);
  if (!m_pTree || i < 0 || i >= kTreeItems || !m_treeItems[static_cast<std::size_t>(i)]) return;
  // The button does no switching itself: selecting the tree item runs the same commit check and
  // mode change as a click in the tree, so the tree and the view stay in step.
  m_pTree->SelectItem(m_treeItems[static_cast<std::size_t>(i)]);
  m_pTree->SetFocus();
}

// ---- Printing hooks

bool CUieNewSheetView::OnPreparePrinting(fw::CPrintInfo* info) { return DoPreparePrinting(info); }

void CUieNewSheetView::SetPrintPages(fw::CDC* dc, fw::CPrintInfo* info, int lines) {
  // The page height, in millimetres, is known only from the print device context, so the page
  // count is worked out when printing begins. The base class is called from here, so an override
  // that uses this helper need not call it again.
  const int per_page = UieSheetLinesPerPage(dc->GetDeviceCaps(fw::VERTSIZE));
  info->SetMaxPage(static_cast<fw::UINT>(UieSheetPageCount(lines, GetHeaderLines(), per_page)));
  fw::CScrollView::OnBeginPrinting(dc, info);
}

void CUieNewSheetView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) { SetPrintPages(dc, info, 99); }

void CUieNewSheetView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) { fw::CScrollView::OnEndPrinting(dc, info); }
