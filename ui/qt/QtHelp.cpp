// The help seam on the Qt backend: OpenHelpFile opens the resolved help file in a HelpViewer
// (one window per file, reused and sent back to its default topic on the next call);
// CloseHelpWindows closes them all. Help windows delete themselves when closed. Nothing is shown
// without a QApplication, and a missing or unreadable file opens nothing.
#include <QApplication>
#include <QPointer>
#include <vector>

#include "os/HelpPath.h"
#include "ui/Help.h"
#include "ui/qt/HelpViewer.h"

namespace platform {

namespace {

std::vector<QPointer<qt::HelpViewer>>& OpenViewers() {
  static std::vector<QPointer<qt::HelpViewer>> viewers;
  return viewers;
}

}  // namespace

HelpSession::HelpSession() = default;
HelpSession::~HelpSession() = default;

bool OpenHelpFile(const char* file) {
  if (!file || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const std::string path = ResolveHelpFile(file);
  if (path.empty()) return false;
  auto& viewers = OpenViewers();
  std::erase_if(viewers, [](const QPointer<qt::HelpViewer>& viewer) { return viewer.isNull(); });
  for (const QPointer<qt::HelpViewer>& viewer : viewers) {
    if (viewer->FilePath() == path) {
      viewer->ShowHome();
      return true;
    }
  }
  std::unique_ptr<qt::HelpViewer> viewer = qt::HelpViewer::Open(path);
  if (!viewer) return false;
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->ShowHome();
  viewers.push_back(viewer.release());
  return true;
}

void CloseHelpWindows() {
  for (const QPointer<qt::HelpViewer>& viewer : OpenViewers())
    if (viewer) viewer->close();
  OpenViewers().clear();
}

}  // namespace platform
