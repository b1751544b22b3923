// The safety loader's window and basic-settings dialog on screen (Qt's
// offscreen platform), with their screenshots in <build>/screenshots/.
#include <QImage>

#include <filesystem>

#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "resources/wdl/ids.h"
#include "safety/basic_settings.h"
#include "safety/com_sender.h"
#include "safety/image_view.h"
#include "safety/main_frame.h"
#include "safety/wardlok_doc.h"
#include "safety/wardlok_view.h"
#include "tests/platform/fw/qt/fixture.h"

namespace {

class WardlokScreensTest : public fwqt_test::QtFixture {
 protected:
  static void SetUpTestSuite() {
    QtFixture::SetUpTestSuite();
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
  }
  void SetUp() override {
    module_ = win::LoadModule((std::filesystem::path(v9test::BinDir()) / "RSC/WDL0411.DLL").string());
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    fwqt_test::App().m_pMainWnd = nullptr;
    QtFixture::TearDown();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  win::ModuleHandle module_ = 0;
};

TEST_F(WardlokScreensTest, TheWindowWithAPictureAndTheBasicSettings) {
  auto* tmpl = new fw::CSingleDocTemplate(wdl::IDR_MAINFRAME, FW_RUNTIME_CLASS(CWardlokDoc),
                                          FW_RUNTIME_CLASS(CMainFrame), FW_RUNTIME_CLASS(CWardlokView));
  fwqt_test::App().AddDocTemplate(tmpl);
  fw::CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  auto* frame = dynamic_cast<CMainFrame*>(fwqt_test::App().m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  auto* picture = dynamic_cast<CImageView*>(frame->m_wndSplitter.GetPane(1, 0));
  ASSERT_NE(picture, nullptr);
  const std::string png =
      (std::filesystem::path(v9test::BinDir()) / "RSC/SFParameterInfo/0411/sf_speed.png").string();
  picture->LoadPicture(png.c_str());
  EXPECT_FALSE(picture->Image().IsNull());
  frame->ShowWindow(fw::SW_SHOWNORMAL);
  fw::PumpUntilIdle();
  fw::qt::Sync();
  const QImage window = Shot(frame, "wardlok_window");
  EXPECT_EQ(frame->GetWindowRect().Width(), 800);
  EXPECT_FALSE(window.isNull());

  CWDLComSender sender;
  CBackParam dlg(sender, 1, 1, 9999, frame);
  bool shown = false;
  fw::qt::SetModalObserver([&](fw::CWnd* d) {
    fw::qt::Sync();
    Shot(d, "wardlok_basic_settings");
    shown = true;
    fw::input::Click(d, fw::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
  fw::qt::SetModalObserver(nullptr);
  EXPECT_TRUE(shown);
  doc->OnCloseDocument();
}

}  // namespace
