/*
 * Wraps a QFileSystemWatcher on one folder: every change to the directory runs the callback, and
 * watchAgain adds the path whenever the watcher holds no directory.
 */
#include "app/DataFolderWatch.h"

#include <QByteArray>
#include <QFile>
#include <QFileSystemWatcher>

namespace kestrelane {

DataFolderWatch::DataFolderWatch(std::filesystem::path folder, std::function<void()> changed)
    : folder_(std::move(folder)), changed_(std::move(changed)),
      watcher_(new QFileSystemWatcher(this)) {
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed_(); });
    // Called here so that an existing folder is watched from the start; for a missing folder,
    // addPath fails and watching() stays false until a later watchAgain.
    watchAgain();
}

DataFolderWatch::~DataFolderWatch() = default;

void DataFolderWatch::watchAgain() {
    if (!watching()) {
        // The path's own bytes, as Qt names files.
        watcher_->addPath(QFile::decodeName(QByteArray::fromStdString(folder_.string())));
    }
}

bool DataFolderWatch::watching() const {
    return !watcher_->directories().isEmpty();
}

} // namespace kestrelane
