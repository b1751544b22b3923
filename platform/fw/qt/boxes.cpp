// Message boxes and the common dialogs (file open and save, colour). Each is
// modal to the person while the program's timers and messages go on.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <filesystem>

#include "platform/fw/filedialog.h"
#include "platform/fw/qt/detail/backend.h"
#include "platform/fw/qt/text.h"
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

// Room a title bar takes beside its text: the window's icon, its three
// buttons and the margins.
constexpr int kTitleBarExtras = 120;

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
  const QString caption = ToQ(r.caption);
  QMessageBox box(icon, caption, ToQ(r.text), QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  // A box sizes itself to its text; a short text under a long caption left the
  // window manager too narrow a title to show it whole. A row as wide as the
  // caption and the title bar's icon and buttons keeps it whole.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int title = QFontMetrics(QApplication::font()).horizontalAdvance(caption) + kTitleBarExtras;
    grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  box.setWindowModality(Qt::ApplicationModal);
  // Without the customise hint the window manager gives every decoration,
  // minimise and maximise too; a message box has its close button only. (After
  // the modality, whose setting drops the customise hint.)
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint);
  const std::vector<BoxButton> buttons = ButtonsOf(r.type);
  std::vector<std::pair<QPushButton*, int>> made;
  for (const BoxButton& b : buttons) made.emplace_back(box.addButton(QString::fromUtf16(b.text), b.role), b.id);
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

}  // namespace

int QtBackend::RunFileDialog(CFileDialog& dlg) {
  Flush();
  QWidget* owner = OwnerWidget(dlg.GetParent() ? dlg.GetParent()->m_hWnd : GetActiveHwnd());
  FileDialog fd(dlg, owner);
  fd.setOption(QFileDialog::DontUseNativeDialog);
  fd.setOption(QFileDialog::DontConfirmOverwrite);
  fd.setProxyModel(new ProgramLocaleColumns(&fd));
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
