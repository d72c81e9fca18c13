#pragma once
// A recursive watch of one folder tree on inotify: one watch per real folder (links are not
// followed), added by a walk at start and for each folder created or moved in later. A reader
// thread turns the kernel's events into FsEvents and hands them to the callback.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace wexa {

/// One change as the watcher reports it; paths are full paths under the watched root.
struct FsEvent {
  enum class Kind {
    Create,      // an entry appeared (also each entry found in a folder when its watch was added)
    Modify,      // data or metadata changed
    Remove,      // an entry was deleted
    RenameFrom,  // the old name of a move whose new name is not in the same read
    RenameTo,    // the new name of a move whose old name is not in the same read
    RenameBoth,  // both names: paths[0] old, paths[1] new
    Any,         // something changed that the kernel did not detail (queue overflow, lost watch)
  };
  Kind kind = Kind::Any;
  std::vector<std::filesystem::path> paths;
  bool is_dir = false;
};

class InotifyWatcher {
 public:
  using Callback = std::function<void(const FsEvent&)>;
  /// Whether a folder below the root gets a watch (and its subtree is walked).
  using FolderFilter = std::function<bool(const std::filesystem::path& folder)>;

  /// Watches `root` and every folder below it that `watch_folder` accepts, then starts the
  /// reader thread. The error is the text for "Cannot watch this folder for changes ({})".
  static std::expected<std::unique_ptr<InotifyWatcher>, std::string> start(const std::filesystem::path& root,
                                                                            FolderFilter watch_folder,
                                                                            Callback callback);

  /// Ends the reader thread and releases the callback (and what it holds).
  ~InotifyWatcher();
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  /// The inotify descriptor, for /proc/self/fdinfo.
  int fd() const { return inotify_fd_; }

 private:
  InotifyWatcher(std::filesystem::path root, FolderFilter filter, Callback callback);

  /// Adds watches for `folder` and the accepted folders below it; with `report`, each entry
  /// found is reported as created (it may have appeared before the watch existed). Answers
  /// the errno of the first failure that matters (ENOSPC), 0 otherwise.
  int add_tree(const std::filesystem::path& folder, bool report, std::vector<FsEvent>& out);
  void remove_tree(const std::filesystem::path& folder);
  void rename_tree(const std::filesystem::path& from, const std::filesystem::path& to);
  bool has_watch(const std::filesystem::path& folder) const;
  void run();
  void handle(const char* buffer, std::size_t length);

  std::filesystem::path root_;
  FolderFilter filter_;
  Callback callback_;
  int inotify_fd_ = -1;
  int wake_fd_ = -1;
  // Touched by start() before the thread exists, then by the reader thread alone.
  std::unordered_map<int, std::filesystem::path> folders_;
  std::thread reader_;
};

}  // namespace wexa
