// The lab as a tree: readers, under each its slots, under each slot its
// cards. Rebuilt from a snapshot whenever the lab changed; a card can be
// dragged onto another slot, which asks for the move (the lab's answer comes
// back as the next snapshot, so the tree never shows what the lab refused).
#pragma once

#include <QStandardItemModel>

#include "LabSnapshot.h"

namespace desk {

class DeskTreeModel : public QStandardItemModel {
  Q_OBJECT
 public:
  enum Role { KindRole = Qt::UserRole + 1, ReaderIdRole, SlotRole, FamilyRole, UidRole };
  enum Kind { ReaderItem = 1, SlotItem, CardItem };
  static constexpr const char* kCardMime = "application/x-kelt-lab-card";

  explicit DeskTreeModel(QObject* parent = nullptr);

  // False when nothing changed (the tree is left alone).
  bool setSnapshot(const LabSnapshot& lab);
  const LabSnapshot& snapshot() const { return lab_; }

  // The item for a card or slot, or an invalid index. A field holds a
  // stack of cards: the UID names one of them (empty: the first of the family).
  QModelIndex findCard(int readerId, const QString& slot, const QString& family, const QString& uid = {}) const;
  QModelIndex findSlot(int readerId, const QString& slot) const;

  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override { return {kCardMime}; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  void moveRequested(int fromReader, const QString& fromSlot, const QString& family, const QString& uid, int toReader,
                     const QString& toSlot);

 private:
  // The slot a drop lands in: the slot itself, or the slot of a card dropped on.
  QModelIndex dropSlot(const QModelIndex& parent) const;

  LabSnapshot lab_;
  bool built_ = false;
};

QString slotTitle(const QString& slot);
QString readerTitle(const ReaderEntry& reader);

}  // namespace desk
