#pragma once

#include <QObject>
#include <filesystem>
#include <functional>

class QFileSystemWatcher;

namespace kestrelane {

// Tells at once when the state file may have changed: a watch (inotify) on
// the folder that holds it. The file itself cannot be watched: every save,
// this program's and the other's, renames a new file over it. A save shows as
// changes of the folder's entries (its temporary file, then the rename), and
// so does much else that is harmless; each is worth a look at the file, which
// costs a stat when nothing changed. A folder that does not exist yet (no
// save so far) is watched once watchAgain() finds it.
class DataFolderWatch final : public QObject {
    Q_OBJECT

public:
    // `changed` runs on the thread of the watch's event loop (the GUI thread).
    DataFolderWatch(std::filesystem::path folder, std::function<void()> changed);
    ~DataFolderWatch() override;

    // Starts watching the folder when it is not watched (it was not there,
    // or was removed); cheap when it is.
    void watchAgain();
    bool watching() const;

private:
    std::filesystem::path folder_;
    std::function<void()> changed_;
    QFileSystemWatcher* watcher_;
};

} // namespace kestrelane
