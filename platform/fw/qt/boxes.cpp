// Message boxes and the common dialogs (file open and save, colour). Each is
// modal to the person while the program's timers and messages go on.
#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTreeView>
#include <filesystem>

#include "platform/fw/filedialog.h"
#include "platform/fw/qt/detail/backend.h"
#include "platform/fw/qt/detail/title.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/wnd.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace fw::qt {

namespace {

struct BoxButton {
  int id;
  const char16_t* text;
  QMessageBox::ButtonRole role;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
  constexpr BoxButton ok{IDOK, u"OK", QMessageBox::AcceptRole};
  constexpr BoxButton cancel{IDCANCEL, u"キャンセル", QMessageBox::RejectRole};
  constexpr BoxButton yes{IDYES, u"はい(&Y)", QMessageBox::YesRole};
  constexpr BoxButton no{IDNO, u"いいえ(&N)", QMessageBox::NoRole};
  constexpr BoxButton abort{IDABORT, u"中止(&A)", QMessageBox::RejectRole};
  constexpr BoxButton retry{IDRETRY, u"再試行(&R)", QMessageBox::AcceptRole};
  constexpr BoxButton ignore{IDIGNORE, u"無視(&I)", QMessageBox::AcceptRole};
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    default: return {ok};
  }
}

QString FsToQ(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A message box with a title bar of its own: the caption and the close
// button, nothing else, as on the platform. A window manager gives a framed
// dialog the buttons it chooses (some give minimise and maximise to every
// window, whatever its hints ask), so the box has no frame of the window
// manager's; its own frame and title are drawn as the program's dialogs draw
// theirs, and the title bar moves the box.
class ProgramBox : public QMessageBox {
 public:
  ProgramBox(Icon icon, const QString& caption, const QString& text, QWidget* owner)
      : QMessageBox(icon, caption, text, NoButton, owner) {
    new TitleBar(this, Edge());
  }

  static int Edge() { return GetSystemMetrics(SM_CXDLGFRAME); }
  // The width the title needs: the caption, the close button and the margins.
  static int TitleWidth(const QString& caption) { return TitleBar::WidthFor(caption) + 2 * Edge(); }

  // Room for the frame and the title around what the box lays out.
  void ReserveFrame() {
    if (!layout()) return;
    const QMargins m = layout()->contentsMargins();
    const int e = Edge();
    layout()->setContentsMargins(m.left() + e, m.top() + e + TitleBar::Height(), m.right() + e, m.bottom() + e);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), SysColor(COLOR_BTNFACE));
    PaintWindowFrame(p, rect(), Edge());
  }
};

}  // namespace

int QtBackend::MessageBox(const MessageBoxRequest& r) {
  Flush();
  if (r.unattended) return Backend::MessageBox(r);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (r.type & MB_ICONMASK) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
  }
  QWidget* owner = OwnerWidget(r.owner);
  // A box that comes up while another box stands (a timer's, under a question
  // still open) belongs to the standing one: Qt's modality would block it
  // otherwise, and neither could be answered.
  if (QWidget* modal = QApplication::activeModalWidget()) owner = modal;
  const QString caption = ToQ(r.caption);
  ProgramBox box(icon, caption, ToQ(r.text), owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // No frame of the window manager's: the box draws its own title. (After the
  // modality, whose setting sets the window's flags again.)
  box.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const std::vector<BoxButton> buttons = ButtonsOf(r.type);
  std::vector<std::pair<QPushButton*, int>> made;
  for (const BoxButton& b : buttons) made.emplace_back(box.addButton(QString::fromUtf16(b.text), b.role), b.id);
  box.ReserveFrame();
  // A box sizes itself to its text; a row as wide as its title keeps a long
  // caption whole over a short text.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QMargins m = grid->contentsMargins();
    const int title = ProgramBox::TitleWidth(caption) - m.left() - m.right();
    grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  const std::size_t def = std::min<std::size_t>((r.type & MB_DEFMASK) >> 8, made.size() - 1);
  box.setDefaultButton(made[def].first);
  // Escape (and the close box) is Cancel when there is one, else the only button.
  for (auto& [button, id] : made)
    if (id == IDCANCEL || (made.size() == 1)) box.setEscapeButton(button);
  if (box.escapeButton() == nullptr)
    for (auto& [button, id] : made)
      if (id == IDNO && buttons.size() == 2 && (r.type & MB_TYPEMASK) == MB_YESNO) box.setEscapeButton(button);
  bool done = false;
  QObject::connect(&box, &QMessageBox::finished, &box, [&done] { done = true; });
  box.open();
  // The box has the activation, also over an activation of its owner asked of
  // the window manager a moment before (the model's, as another box went).
  box.raise();
  box.activateWindow();
  // A box standing when the program is told to end ends as its Escape: what
  // it asked of a person is not done.
  RunNestedLoop([&] { return done || !box.isVisible(); });
  const bool ended_unanswered = !done && box.isVisible();

  // Asked of the window manager in the same breath as the box's hiding, so
  // that its own choice of the next window (the main window, often) comes
  // first and the owner's activation last.
  box.hide();
  if (owner && owner->isVisible()) {
    owner->activateWindow();
    active_dirty_ = true;
  }
  QAbstractButton* clicked = ended_unanswered ? nullptr : box.clickedButton();
  for (auto& [button, id] : made)
    if (clicked && button == clicked) return id;
  // Closed without a button: as Escape.
  for (auto& [button, id] : made)
    if (button == box.escapeButton()) return id;
  return IDCANCEL;
}

namespace {

// The file dialog asks the program's own dialog before it accepts a name, so
// its checks (name length, overwrite question, a file that must exist) run.
class FileDialog : public QFileDialog {
 public:
  FileDialog(CFileDialog& model, QWidget* parent) : QFileDialog(parent), model_(model) {}
  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return;
    const QString file = files.first();
    if (QFileInfo(file).isDir()) {
      QFileDialog::accept();  // into the folder
      return;
    }
    std::string cp932;
    try {
      cp932 = win::FromFsPath(std::filesystem::path(file.toStdString()));
    } catch (const win::CodePageError&) {
      QMessageBox::warning(this, windowTitle(), QString::fromUtf16(u"このファイル名には使えない文字が含まれています。"));
      return;
    }
    if (!model_.Accept(cp932)) return;
    QFileDialog::accept();
  }

 private:
  CFileDialog& model_;
};

// The patterns of a text as a set: separated by ';' or blanks, without regard to case.
QStringList PatternSet(QString text) {
  text.replace(u';', u' ');
  QStringList list = text.toUpper().split(u' ', Qt::SkipEmptyParts);
  list.sort();
  list.removeDuplicates();
  return list;
}

QString QtFilter(const std::pair<std::string, std::string>& f) {
  // Qt reads the patterns from the last parentheses, blank-separated: "name (*.a *.b)".
  // The platform separates them with ';' and a name often shows them already
  // (in any order): then they are shown once, as the name has them.
  QString patterns = ToQ(f.second);
  patterns.replace(u';', u' ');
  patterns = patterns.simplified();
  const QString name = ToQ(f.first).trimmed();
  const qsizetype open = name.lastIndexOf(u'(');
  if (open >= 0 && name.endsWith(u')')) {
    QString shown = name.mid(open + 1, name.size() - open - 2);
    if (PatternSet(shown) == PatternSet(patterns)) {
      shown.replace(u';', u' ');
      return name.left(open + 1) + shown.simplified() + QStringLiteral(")");
    }
  }
  return name + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

// The file list's size and date columns in the program's language (Qt's own
// model writes them in the process's locale, "C" for the program).
class ProgramLocaleColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      if (!files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Qt sizes the date column for its own short format ("10/29/81 02:02PM"); the
// program's language writes a longer one ("2026/12/17 19:58"), which was cut.
void FitDateColumn(QFileDialog& fd) {
  auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  const QFontMetrics fm(tree->font());
  // The widest date of the format, and the room the list leaves around a text.
  const QString widest = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
  const int room = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + fm.horizontalAdvance(u'0');
  QHeaderView* header = tree->header();
  header->resizeSection(3, std::max(header->sectionSize(3), fm.horizontalAdvance(widest) + room));
}

}  // namespace

int QtBackend::RunFileDialog(CFileDialog& dlg) {
  Flush();
  QWidget* owner = OwnerWidget(dlg.GetParent() ? dlg.GetParent()->m_hWnd : GetActiveHwnd());
  FileDialog fd(dlg, owner);
  fd.setOption(QFileDialog::DontUseNativeDialog);
  fd.setOption(QFileDialog::DontConfirmOverwrite);
  fd.setProxyModel(new ProgramLocaleColumns(&fd));
  FitDateColumn(fd);
  fd.setWindowModality(Qt::ApplicationModal);
  fd.setAcceptMode(dlg.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  fd.setFileMode(dlg.IsOpenDialog() && (dlg.m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The patterns match without regard to case, as on the platform.
  fd.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
  if (!dlg.m_ofn.lpstrTitle.empty()) fd.setWindowTitle(ToQ(dlg.m_ofn.lpstrTitle));
  else fd.setWindowTitle(dlg.IsOpenDialog() ? QString::fromUtf16(u"ファイルを開く") : QString::fromUtf16(u"名前を付けて保存"));
  QStringList filters;
  for (const auto& f : dlg.Filters()) filters << QtFilter(f);
  if (!filters.isEmpty()) {
    fd.setNameFilters(filters);
    const int index = static_cast<int>(dlg.m_ofn.nFilterIndex) - 1;
    if (index >= 0 && index < filters.size()) fd.selectNameFilter(filters[index]);
  }
  try {
    // Never the process's working folder.
    fd.setDirectory(FsToQ(win::ToFsPath(dlg.InitialFolder())));
    const std::string box = dlg.GetFileNameBox();
    if (!box.empty()) fd.selectFile(ToQ(std::string(win::PathFileName(box))));
  } catch (const win::CodePageError&) {
  }
  QObject::connect(&fd, &QFileDialog::filterSelected, &fd, [&dlg, &fd, filters](const QString& name) {
    const int i = static_cast<int>(filters.indexOf(name));
    if (i < 0) return;
    dlg.SelectFilter(static_cast<DWORD>(i + 1));
    // The dialog's own handler may have rewritten the name.
    const std::string box = dlg.GetFileNameBox();
    if (!box.empty()) fd.selectFile(ToQ(std::string(win::PathFileName(box))));
  });
  bool done = false;
  QObject::connect(&fd, &QDialog::finished, &fd, [&done] { done = true; });
  fd.open();
  RunNestedLoop([&] { return done || !fd.isVisible(); });
  return fd.result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool QtBackend::ChooseColor(HWND owner, COLORREF& color) {
  Flush();
  QColorDialog cd(ToQColor(color), OwnerWidget(owner));
  cd.setOption(QColorDialog::DontUseNativeDialog);
  cd.setWindowModality(Qt::ApplicationModal);
  cd.setWindowTitle(QString::fromUtf16(u"色の設定"));
  bool done = false;
  QObject::connect(&cd, &QDialog::finished, &cd, [&done] { done = true; });
  cd.open();
  RunNestedLoop([&] { return done || !cd.isVisible(); });
  if (cd.result() != QDialog::Accepted) return false;
  const QColor c = cd.selectedColor();
  color = RGB(c.red(), c.green(), c.blue());
  return true;
}

}  // namespace fw::qt
