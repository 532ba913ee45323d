// The lab desk: the lab's tree on the left, the selected card's memory and
// the selected reader's panel on the right, kept live with the lab on disk.
// Every change goes through the lab's control API; what the lab refuses is
// said in the status bar and changes nothing on the desk.
#pragma once

#include <QMainWindow>
#include <optional>

#include "CardMemoryModel.h"
#include "DeskTreeModel.h"
#include "LabClient.h"
#include "LabWatcher.h"

class QAction;
class QCheckBox;
class QLabel;
class QTableView;
class QTreeView;

namespace desk {

class ReaderPanel;

class DeskWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit DeskWindow(QWidget* parent = nullptr);

  // Reads the lab again and updates the tree, the memory view and the panel.
  void refresh();

  // What the actions do, callable without their dialogs.
  bool addUsbReader(const QString& version = {});
  bool addSerialReader(int port, int rate, const QString& version = {});
  bool removeSelectedReader();
  bool setSelectedPlugged(bool plugged);
  bool insertCard(int readerId, const QString& slot, const QString& family, const QString& uid, bool factory);
  bool removeSelectedCard();
  // uid names the card of a stack; empty: the first card of the family there.
  bool moveCard(int fromReader, const QString& fromSlot, const QString& family, const QString& uid, int toReader,
                const QString& toSlot);
  void select(const QModelIndex& index);
  // Card images of the selected card (or, for an import, the selected slot).
  bool exportSelectedCard(const QString& path);
  // needsForce: the lab asked for force, which the caller may give on a second call.
  bool importIntoSelected(const QString& path, bool force, bool* needsForce = nullptr);

  DeskTreeModel& treeModel() { return tree_; }
  CardMemoryModel& memoryModel() { return memory_; }
  ReaderPanel& panel() { return *panel_; }
  LabWatcher& watcher() { return watcher_; }
  QString lastError() const { return lastError_; }
  QTreeView& treeView() { return *treeView_; }

 signals:
  // After each refresh that found the lab changed.
  void labShown();

 private:
  bool report(const LabResult& result);
  void showSelection();
  int selectedReader() const;
  void insertWithDialog();
  void addSerialWithDialog();
  void updateActions();
  void showContextMenu(const QPoint& at);

  LabClient lab_;
  DeskTreeModel tree_;
  CardMemoryModel memory_;
  LabWatcher watcher_;
  QTreeView* treeView_ = nullptr;
  QTableView* memoryView_ = nullptr;
  QLabel* cardTitle_ = nullptr;
  QCheckBox* reveal_ = nullptr;
  ReaderPanel* panel_ = nullptr;
  QAction* removeReader_ = nullptr;
  QAction* plug_ = nullptr;
  QAction* unplug_ = nullptr;
  QAction* insert_ = nullptr;
  QAction* removeCard_ = nullptr;
  QString lastError_;
  // The selection by what it names, so that it survives a rebuilt tree.
  struct Selected {
    int reader = 0;
    QString slot;
    QString family;
    QString uid;  // which card of a stack in the field
  };
  std::optional<Selected> selected_;
  QString revealedFor_;  // family and UID of the card whose secrets are shown
};

}  // namespace desk
