/*
 * Drives the shell from a text script: RunScript reads a line, picks the action by its first word,
 * carries it out on the main window or the application, and writes the outcome to the transcript.
 * Actions that can leave work behind are followed by Settle, so the next line meets a quiet
 * program. Time moves through the context's clock, either in jumps from timer to timer (Advance)
 * or alongside real time (WaitReal). Named plug-in operations come from a table of closures built
 * once per run. The context's app, backend and clock must be set beforehand; the stop flag may be
 * null.
 */
#include "platform/loader/script.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fw/cmdtarget.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/messages.h"
#include "platform/loader/commands.h"
#include "platform/loader/headless_backend.h"
#include "platform/loader/script_line.h"
#include "platform/loader/shell.h"
#include "platform/loader/shell_app.h"
#include "platform/loader/shell_frame.h"
#include "platform/loader/transcript.h"

namespace motiq {

namespace {

// Walks the menu depth first, two blanks of indent per level. Submenus recurse with the same
// target, so the state of an item at any depth is asked of the same object.
void DumpMenu(fw::CMenu* menu, fw::CCmdTarget* target, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    const auto& item = menu->Items()[static_cast<std::size_t>(i)];
    if (item.flags & fw::MF_SEPARATOR) {
      Out().Line(indent + "----");
    } else if (fw::CMenu* sub = menu->GetSubMenu(i)) {
      Out().Line(indent + "menu [" + item.text + "]");
      DumpMenu(sub, target, depth + 1);
    } else {
      const fw::CommandState s = fw::QueryCommandState(target, item.id);
      std::string line = indent + std::to_string(item.id) + " [" + item.text + "]";
      if (!s.enabled) line += " disabled";
      // The mark can come from the command's current state or from a flag stored on the item;
      // either one is enough.
      if (s.check || (item.flags & fw::MF_CHECKED)) line += " checked";
      Out().Line(line);
    }
  }
}

// Stops the clock at each timer's due time instead of jumping to the end, so handlers see the time
// at which they fell due. With timers due at 100 and 200 and a target of 250, the clock is set to
// 100, 200 and then 250, with a Settle after each.
void Advance(ScriptContext& c, std::uint64_t ms) {
  CShellFrame* frame = ShellFrame();
  // The frame's counts are running totals; this copy is what the report at the end subtracts.
  std::map<fw::UINT_PTR, int> before;
  if (frame) before = frame->TimerCounts();
  const std::uint64_t target = LaterBy(c.clock->NowMs(), ms);
  // The bound ends the loop even if a timer stays due however often it is served.
  for (int guard = 0; guard < 1'000'000; ++guard) {
    const auto due = fw::NextTimerDue();
    if (!due || *due > target) break;
    // A timer that is already overdue is served at the present time; the clock is not set back to
    // it.
    if (*due > c.clock->NowMs()) c.clock->Set(*due);
    Settle(c.app);
  }
  c.clock->Set(target);
  Settle(c.app);
  std::string line = "advance " + std::to_string(ms) + ":";
  // The frame is looked up again because a timer's handler may have closed it; the line then
  // carries no counts. A timer id that is new since the copy starts from 0 through before[id], and
  // ids whose count did not grow are left out.
  if ((frame = ShellFrame()))
    for (const auto& [id, n] : frame->TimerCounts())
      if (const int d = n - before[id]; d > 0) line += " OnTimer(" + std::to_string(id) + ") x" + std::to_string(d);
  Out().Line(line);
}

// Real time passes: the model clock follows it and the timers fire as they
// fall due. False when a stop signal ended it.
bool WaitReal(ScriptContext& c, std::uint64_t ms) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point start = Steady::now();
  // Model time is worked out from this start plus the real time passed, not added up round by
  // round, so rounding and slow rounds do not build up an error.
  const std::uint64_t model_start = c.clock->NowMs();
  while (true) {
    if (c.stop && c.stop->load()) return false;
    const auto passed = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count());
    // The plug-in's own waits may have moved the clock on already.
    const std::uint64_t now = std::max(c.clock->NowMs(), LaterBy(model_start, std::min(passed, ms)));
    // The passed time was capped at ms: a wait of 200 from model time 5000 that wakes after 207
    // real milliseconds sets 5200, not 5207. Taking the larger of that and the present clock keeps
    // time from running backwards.
    c.clock->Set(now);
    Settle(c.app);
    if (passed >= ms) return true;
    // Sleeps for 10 ms at most, or for what remains if that is less, so that the stop flag and the
    // clock are looked at again soon.
    fw::WaitForQueuedWork(std::nullopt, static_cast<std::uint32_t>(std::min<std::uint64_t>(ms - passed, 10)));
  }
}

// The window a person acts on, and a control of it or of its document windows.
fw::CWnd* ActiveWindow() {
  fw::CWnd* w = fw::CWnd::GetActiveWindow();
  return w ? w : ShellFrame();
}

// Null when there is no window at all or when the window has no such descendant; the caller
// reports both alike.
fw::CWnd* ActiveControl(std::uint32_t id) {
  fw::CWnd* w = ActiveWindow();
  return w ? w->GetDescendantWindow(static_cast<int>(id)) : nullptr;
}

// The spelling must match exactly, capitals included; an unknown name gives nullopt and ends the
// script.
std::optional<fw::UINT> ParseKey(const std::string& name) {
  if (name == "Esc") return fw::VK_ESCAPE;
  if (name == "Enter") return fw::VK_RETURN;
  if (name == "Tab") return fw::VK_TAB;
  if (name == "Space") return fw::VK_SPACE;
  return std::nullopt;
}

void PrintDocument(const char* what, fw::CDocument* doc) {
  if (!doc) {
    Out().Line(std::string(what) + " none");
    return;
  }
  // A document without a template is printed with resource id 0.
  const fw::CDocTemplate* t = doc->GetDocTemplate();
  Out().Line(std::string(what) + " " + std::to_string(t ? t->GetResourceId() : 0) + " " +
             doc->GetRuntimeClass()->m_lpszClassName + " [" + doc->GetTitle() + "] [" + doc->GetPathName() + "]");
}

using Slot = std::function<std::string(const std::string& arg)>;

// Builds the operations behind "call", each taking the rest of the line as text and returning the
// text to print. The closures ask for the frame or the plug-in when they run, not now, because
// either may be gone by then. They hold their helpers by value, since the table outlives this
// function's locals.
std::map<std::string, Slot> Slots(CShellApp* app) {
  auto f = [] { return ShellFrame() ? ShellFrame()->PluginFrame() : nullptr; };
  auto num = [](long v) { return std::to_string(v); };
  std::map<std::string, Slot> s;
  // Registers an operation that takes nothing and returns an int, through a pointer to the
  // interface's method. Methods with arguments or another result need an entry of their own below.
  auto frame_int = [&](const char* name, int (IF::IMainFrameDLL::*op)()) {
    s[name] = [f, op, num](const std::string&) { return f() ? num((f()->*op)()) : std::string("no frame"); };
  };
  frame_int("FileOpenMessage", &IF::IMainFrameDLL::FileOpenMessage);
  frame_int("switchToOffline", &IF::IMainFrameDLL::switchToOffline);
  frame_int("switchToOnlineIfNeed", &IF::IMainFrameDLL::switchToOnlineIfNeed);
  frame_int("switchToOnline", &IF::IMainFrameDLL::switchToOnline);
  frame_int("getShownTrialDrvDlgCount", &IF::IMainFrameDLL::getShownTrialDrvDlgCount);
  frame_int("OpenComPort", &IF::IMainFrameDLL::OpenComPort);
  frame_int("ProsessAmpDataLoad", &IF::IMainFrameDLL::ProsessAmpDataLoad);
  frame_int("HideAllTrialDlg", &IF::IMainFrameDLL::HideAllTrialDlg);
  frame_int("ShowMessageWardlokRunning", &IF::IMainFrameDLL::ShowMessageWardlokRunning);
  frame_int("CloseAmpSetupDlgs", &IF::IMainFrameDLL::CloseAmpSetupDlgs);
  frame_int("IsShownAmpSetupDlgs", &IF::IMainFrameDLL::IsShownAmpSetupDlgs);
  frame_int("isFinetuningOpened", &IF::IMainFrameDLL::isFinetuningOpened);
  frame_int("isOthersOpened", &IF::IMainFrameDLL::isOthersOpened);
  frame_int("isSanaViewOpened", &IF::IMainFrameDLL::isSanaViewOpened);
  frame_int("isSanaOthersOpened", &IF::IMainFrameDLL::isSanaOthersOpened);
  // Operations without a result answer "done" even when there is no frame to run them on.
  s["CloseComPort"] = [f](const std::string&) {
    if (f()) f()->CloseComPort();
    return std::string("done");
  };
  s["OnSetupAmpTypeInitial"] = [f](const std::string&) {
    if (f()) f()->OnSetupAmpTypeInitial();
    return std::string("done");
  };
  // atoi gives 0 for an empty or non-numeric argument, so such a call still goes through with 0.
  s["resumeWindowSize"] = [f](const std::string& a) {
    if (f()) f()->resumeWindowSize(std::atoi(a.c_str()));
    return std::string("done");
  };
  s["SendKeiroCommand"] = [f, num](const std::string& a) {
    return f() ? num(f()->SendKeiroCommand(std::atoi(a.c_str()))) : std::string("no frame");
  };
  s["createNewWindow"] = [f](const std::string& a) {
    if (f()) f()->createNewWindow(a.c_str());
    return std::string("done");
  };
  // Takes two words: "2 abc" gives station 2 and ext "abc". If the first is not a number, station
  // is 0 and ext stays empty, because the failed stream reads no further.
  s["upload"] = [f, num](const std::string& a) {
    std::istringstream in(a);
    int station = 0;
    std::string ext;
    in >> station >> ext;
    return f() ? num(f()->upload(station, ext.c_str())) : std::string("no frame");
  };
  s["stopAllTrialDrv"] = [f](const std::string&) {
    return f() ? std::string(f()->stopAllTrialDrv(false) ? "1" : "0") : std::string("no frame");
  };
  s["SetPlanixLinkageFileName"] = [f](const std::string& a) {
    return f() ? std::string(f()->SetPlanixLinkageFileName(a.c_str()) ? "1" : "0") : std::string("no frame");
  };
  s["OnHelpInfo"] = [f](const std::string& a) {
    // Only the control id is filled in; the other members stay as HELPINFO's construction leaves
    // them.
    fw::HELPINFO info;
    info.iCtrlId = std::atoi(a.c_str());
    return f() ? std::string(f()->OnHelpInfo(&info) ? "1" : "0") : std::string("no frame");
  };
  s["WinHelpA"] = [f](const std::string& a) {
    if (f()) f()->WinHelpA(0, static_cast<fw::UINT>(std::atoi(a.c_str())));
    return std::string("done");
  };
  s["LoadParaFile"] = [app, num](const std::string& a) {
    return app->Plugin() ? num(app->Plugin()->LoadParaFile(std::atoi(a.c_str()))) : std::string("no plug-in");
  };
  s["isSupportScp"] = [app](const std::string&) {
    return app->Plugin() ? std::string(app->Plugin()->isSupportScp() ? "1" : "0") : std::string("no plug-in");
  };
  s["isConnectType"] = [app](const std::string&) {
    return app->Plugin() ? std::string(app->Plugin()->isConnectType() ? "1" : "0") : std::string("no plug-in");
  };
  s["IsMyExt"] = [app, num](const std::string& a) {
    return app->Plugin() ? num(app->Plugin()->IsMyExt(a.c_str())) : std::string("no plug-in");
  };
  s["openFileSel"] = [app](const std::string& a) {
    if (app->Plugin()) app->Plugin()->openFileSel(a.c_str());
    return std::string("done");
  };
  s["getDocTemplate"] = [app](const std::string& a) {
    fw::CDocTemplate* t = app->Plugin() ? app->Plugin()->getDocTemplate(a.c_str()) : nullptr;
    return t ? std::to_string(t->GetResourceId()) : std::string("none");
  };
  s["ActivateApp"] = [app](const std::string&) {
    if (app->Plugin()) app->Plugin()->ActivateApp();
    return std::string("done");
  };
  s["saveFileSel"] = [app](const std::string& a) {
    // The document: the first open one of the template with that resource id.
    fw::CDocument* doc = nullptr;
    // Ids are compared as text, so the argument must be the plain decimal form: "0128" does not
    // match 128. Templates with no open document are passed over.
    for (fw::CDocTemplate* t : app->GetDocTemplates())
      if (std::to_string(t->GetResourceId()) == a && !t->GetDocuments().empty()) doc = t->GetDocuments().front();
    if (!doc || !app->Plugin()) return std::string("no document");
    // The brackets keep an empty name visible as [] in the transcript.
    return "[" + app->Plugin()->saveFileSel(doc) + "]";
  };
  return s;
}

}  // namespace

void Settle(CShellApp* app) {
  // Idle work may queue messages and messages may call for idle work, so the two alternate until a
  // pump handles nothing. The limit of 100 rounds lets the script go on when the work keeps
  // renewing itself.
  for (int round = 0; round < 100; ++round) {
    const int handled = fw::PumpUntilIdle();
    // OnIdle gets a rising count and is called again while it returns true, eight times a round at
    // most; then the queue has its turn again.
    long count = 0;
    while (app && count < 8 && app->OnIdle(count)) ++count;
    if (handled == 0) break;
    if (!ShellFrame()) break;  // closed: the quit message stays for nobody
  }
}

// Returns at the first refused line, leaving the later ones unread; a stop signal and the end of
// the input both count as success.
int RunScript(std::istream& in, ScriptContext& c) {
  std::map<std::string, Slot> slots = Slots(c.app);
  std::string raw;
  int line_no = 0;
  while (std::getline(in, raw)) {
    // Blank lines and comments are counted too, so the number in a message matches the line in the
    // script file.
    ++line_no;
    if (c.stop && c.stop->load()) {
      Out().Line("stop signal: the script ends");
      return kExitOk;
    }
    // The line's text is moved out here; getline fills the string afresh on the next round.
    std::optional<ScriptLine> words = SplitScriptLine(std::move(raw));
    if (!words) continue;
    const std::string& cmd = words->command;
    const std::string& rest = words->rest;
    // Writes the message and hands back the exit code; the script ends because the caller returns
    // that value.
    auto refuse = [&](const std::string& what) {
      Out().Line("script: line " + std::to_string(line_no) + ": " + what);
      return kExitScript;
    };
    // Looked up for each line, since the line before may have closed the window. Everything but
    // "echo" is refused without it, which is why the branches below use frame without a check of
    // their own.
    CShellFrame* frame = ShellFrame();
    if (!frame && cmd != "echo") {
      return refuse("the main window is closed");
    }
    if (cmd == "echo") {
      Out().Line(rest);
    } else if (cmd == "command") {
      const std::optional<std::uint32_t> id = ParseCommandId(rest);
      if (!id) return refuse("not a command id: " + rest);
      // A well-formed id that does not run is only noted; the script goes on. A malformed id ends
      // it.
      if (!frame->ExecuteCommand(*id)) Out().Line("command " + std::to_string(*id) + " not run");
      Settle(c.app);
    } else if (cmd == "update") {
      const std::optional<std::uint32_t> id = ParseCommandId(rest);
      if (!id) return refuse("not a command id: " + rest);
      const fw::CommandState s = fw::QueryCommandState(frame, *id);
      Out().Line("update " + std::to_string(*id) + (s.enabled ? " enabled" : " disabled") +
                 (s.check ? " checked" : ""));
    } else if (cmd == "menu") {
      if (fw::CMenu* m = frame->GetMenu()) DumpMenu(m, frame, 0);
    } else if (cmd == "templates") {
      for (fw::CDocTemplate* t : c.app->GetDocTemplates())
        Out().Line("template " + std::to_string(t->GetResourceId()) + " " +
                   (t->m_pDocClass ? t->m_pDocClass->m_lpszClassName : "?") + " " +
                   (t->m_pFrameClass ? t->m_pFrameClass->m_lpszClassName : "?") + " " +
                   (t->m_pViewClass ? t->m_pViewClass->m_lpszClassName : "?") + " [" +
                   t->GetDocString(fw::CDocTemplate::docName) + "] [" +
                   t->GetDocString(fw::CDocTemplate::filterExt) + "] [" +
                   t->GetDocString(fw::CDocTemplate::filterName) + "]");
    } else if (cmd == "documents") {
      for (fw::CDocTemplate* t : c.app->GetDocTemplates())
        for (fw::CDocument* d : t->GetDocuments()) PrintDocument("document", d);
    } else if (cmd == "status") {
      fw::CStatusBar& bar = frame->StatusBar();
      for (int i = 0; i < bar.GetCount(); ++i)
        Out().Line("pane " + std::to_string(i) + " [" + bar.GetPaneText(i) + "]");
      Out().Line("status refreshes " + std::to_string(frame->StatusRefreshes()));
    } else if (cmd == "window") {
      const fw::CRect r = frame->GetWindowRect();
      Out().Line("window " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.Width()) +
                 " " + std::to_string(r.Height()) + (frame->IsZoomed() ? " maximized" : " normal") +
                 (frame->IsWindowVisible() ? " visible" : " hidden"));
    } else if (cmd == "children") {
      fw::CWnd* client = frame->GetMDIClient();
      const fw::CRect area = client ? client->GetClientRect() : fw::CRect();
      Out().Line("area " + std::to_string(area.Width()) + " " + std::to_string(area.Height()));
      for (fw::CMDIChildWnd* child : frame->GetChildFrames()) {
        fw::CRect r = child->GetWindowRect();
        // Window rectangles are in screen coordinates; this turns the child's into one relative to
        // the document area, so the output does not depend on where the main window stands.
        if (client) client->ScreenToClient(&r);
        Out().Line("child [" + child->GetWindowText() + "] " + std::to_string(r.left) + " " + std::to_string(r.top) +
                   " " + std::to_string(r.Width()) + " " + std::to_string(r.Height()) +
                   (child->IsZoomed() ? " maximized" : child->IsIconic() ? " minimized" : " normal"));
      }
    } else if (cmd == "advance") {
      const std::optional<std::uint64_t> ms = ParseMilliseconds(rest);
      if (!ms) return refuse("not a number of milliseconds: " + rest);
      Advance(c, *ms);
    } else if (cmd == "idle") {
      Settle(c.app);
      Out().Line("idle");
    } else if (cmd == "tool-message") {
      // Posted, not sent: the request waits in the queue and is handled inside the Settle that
      // follows.
      frame->PostMessage(WM_MOTIQ_TOOL_REQUEST, 0, 0);
      Settle(c.app);
    } else if (cmd == "answer" || cmd == "dialog") {
      const int a = ParseAnswer(rest);
      if (a < 0) return refuse("not an answer: " + rest);
      // Answers are queued ahead of need, so this line must stand before the command that opens
      // the box or dialog.
      if (cmd == "answer") c.backend->QueueBoxAnswer(a);
      else c.backend->QueueDialogAnswer(a);
    } else if (cmd == "file") {
      // The bare word "cancel" stands for a cancelled dialog, so a file of exactly that name
      // cannot be given this way.
      c.backend->QueueFileAnswer(rest == "cancel" ? std::nullopt : std::optional<std::string>(rest));
    } else if (cmd == "open") {
      fw::CDocument* doc = c.app->OpenDocumentFile(rest.c_str());
      Settle(c.app);
      PrintDocument("open ->", doc);
    } else if (cmd == "call") {
      std::istringstream parts(rest);
      std::string name, arg;
      parts >> name;
      // The argument keeps its inner blanks: "upload 2 abc" gives the name "upload" and the
      // argument "2 abc". With nothing after the name it is empty.
      std::getline(parts >> std::ws, arg);
      auto it = slots.find(name);
      if (it == slots.end()) return refuse("no operation " + name);
      // The result is taken first and printed after Settle, so whatever the settled work writes to
      // the transcript stands above the "call" line.
      const std::string result = it->second(arg);
      Settle(c.app);
      Out().Line("call " + name + " = " + result);
    } else if (cmd == "wait") {
      const std::optional<std::uint64_t> ms = ParseMilliseconds(rest);
      if (!ms) return refuse("not a number of milliseconds: " + rest);
      // False means that the stop flag was seen during the wait, which ends the script as it would
      // between two lines.
      if (!WaitReal(c, *ms)) {
        Out().Line("stop signal: the script ends");
        return kExitOk;
      }
      Out().Line("wait " + std::to_string(*ms));
    } else if (cmd == "press" || cmd == "release" || cmd == "click") {
      const std::optional<std::uint32_t> id = ParseCommandId(rest);
      if (!id) return refuse("not a control id: " + rest);
      fw::CWnd* control = ActiveControl(*id);
      if (!control) {
        // A missing control is an outcome worth recording, not a mistake in the script, so the
        // next line still runs.
        Out().Line(cmd + " " + std::to_string(*id) + ": the active window has no such control");
      } else {
        // Press and release are separate commands so that a "wait" or "advance" can stand between
        // them while the button is held.
        if (cmd == "press") fw::input::MouseDown(control);
        else if (cmd == "release") fw::input::MouseUp(control);
        else fw::input::Click(control);
        Settle(c.app);
        Out().Line(cmd + " " + std::to_string(*id));
      }
    } else if (cmd == "key") {
      const std::optional<fw::UINT> vk = ParseKey(rest);
      if (!vk) return refuse("not a key: " + rest);
      fw::input::Key(*vk);
      Settle(c.app);
      Out().Line("key " + rest);
    } else if (cmd == "closebox") {
      // The active window may be a dialog or the main window itself, so whether the main window
      // survived is asked again before settling.
      if (fw::CWnd* w = ActiveWindow()) fw::input::Close(w);
      if (ShellFrame()) Settle(c.app);
      Out().Line("closebox");
    } else if (cmd == "close") {
      // SendMessage returns after the close has been handled, so the frame's presence tells the
      // outcome: gone prints "closed", still there means that the close did not go through, and
      // the script continues.
      frame->SendMessage(fw::WM_CLOSE);
      if (ShellFrame()) Settle(c.app);
      else Out().Line("closed");
    } else {
      return refuse("unknown command " + cmd);
    }
  }
  return kExitOk;
}

}  // namespace motiq
