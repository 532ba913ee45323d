#include "DeskTreeModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace desk {

QString slotTitle(const QString& slot) {
  if (slot == "field") return QStringLiteral("Field");
  if (slot == "contact") return QStringLiteral("Contact slot");
  if (slot.startsWith("sam")) return QStringLiteral("SAM %1").arg(slot.mid(3));
  return slot;
}

QString readerTitle(const ReaderEntry& reader) {
  const QString where = reader.usb
                            ? QStringLiteral("USB")
                            : QStringLiteral("%1 at %2 baud").arg(QString::fromStdString(reader.port)).arg(reader.rate);
  return QStringLiteral("Reader %1: %2, %3%4")
      .arg(reader.id)
      .arg(where, QString::fromStdString(reader.version), reader.plugged ? QString() : QStringLiteral(" (unplugged)"));
}

DeskTreeModel::DeskTreeModel(QObject* parent) : QStandardItemModel(parent) {
  setHorizontalHeaderLabels({QStringLiteral("Lab")});
}

bool DeskTreeModel::setSnapshot(const LabSnapshot& lab) {
  if (built_ && lab == lab_) return false;
  lab_ = lab;
  built_ = true;
  removeRows(0, rowCount());
  for (const ReaderEntry& reader : lab.readers) {
    auto* readerItem = new QStandardItem(readerTitle(reader));
    readerItem->setData(ReaderItem, KindRole);
    readerItem->setData(reader.id, ReaderIdRole);
    readerItem->setEditable(false);
    readerItem->setDragEnabled(false);
    readerItem->setDropEnabled(false);
    for (std::string_view slotName : kSlotNames) {
      const QString slot = QString::fromLatin1(slotName.data(), static_cast<qsizetype>(slotName.size()));
      auto* slotItem = new QStandardItem(slotTitle(slot));
      slotItem->setData(SlotItem, KindRole);
      slotItem->setData(reader.id, ReaderIdRole);
      slotItem->setData(slot, SlotRole);
      slotItem->setEditable(false);
      slotItem->setDragEnabled(false);
      slotItem->setDropEnabled(true);
      for (const CardEntry& card : reader.cards) {
        if (card.slot != slotName) continue;
        const QString family = QString::fromStdString(card.family);
        const QString uid = QString::fromStdString(card.uid);
        auto* cardItem = new QStandardItem(QStringLiteral("%1  UID %2").arg(family, uid));
        cardItem->setData(CardItem, KindRole);
        cardItem->setData(reader.id, ReaderIdRole);
        cardItem->setData(slot, SlotRole);
        cardItem->setData(family, FamilyRole);
        cardItem->setData(uid, UidRole);
        cardItem->setEditable(false);
        cardItem->setDragEnabled(true);
        cardItem->setDropEnabled(true);  // dropping on a card means its slot
        slotItem->appendRow(cardItem);
      }
      readerItem->appendRow(slotItem);
    }
    appendRow(readerItem);
  }
  return true;
}

QModelIndex DeskTreeModel::findSlot(int readerId, const QString& slot) const {
  for (int r = 0; r < rowCount(); ++r) {
    const QModelIndex reader = index(r, 0);
    if (reader.data(ReaderIdRole).toInt() != readerId) continue;
    for (int s = 0; s < rowCount(reader); ++s) {
      const QModelIndex slotIndex = index(s, 0, reader);
      if (slotIndex.data(SlotRole).toString() == slot) return slotIndex;
    }
  }
  return {};
}

QModelIndex DeskTreeModel::findCard(int readerId, const QString& slot, const QString& family,
                                    const QString& uid) const {
  const QModelIndex slotIndex = findSlot(readerId, slot);
  for (int c = 0; slotIndex.isValid() && c < rowCount(slotIndex); ++c) {
    const QModelIndex card = index(c, 0, slotIndex);
    if (card.data(FamilyRole).toString() != family) continue;
    if (uid.isEmpty() || card.data(UidRole).toString().compare(uid, Qt::CaseInsensitive) == 0) return card;
  }
  return {};
}

QMimeData* DeskTreeModel::mimeData(const QModelIndexList& indexes) const {
  for (const QModelIndex& i : indexes) {
    if (i.data(KindRole).toInt() != CardItem) continue;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << i.data(ReaderIdRole).toInt() << i.data(SlotRole).toString() << i.data(FamilyRole).toString()
        << i.data(UidRole).toString();
    auto* data = new QMimeData;
    data->setData(kCardMime, bytes);
    return data;
  }
  return nullptr;
}

QModelIndex DeskTreeModel::dropSlot(const QModelIndex& parent) const {
  switch (parent.data(KindRole).toInt()) {
    case SlotItem:
      return parent;
    case CardItem:
      return parent.parent();
    default:
      return {};
  }
}

bool DeskTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const {
  return data != nullptr && data->hasFormat(kCardMime) && dropSlot(parent).isValid();
}

bool DeskTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  QDataStream in(data->data(kCardMime));
  int fromReader = 0;
  QString fromSlot, family, uid;
  in >> fromReader >> fromSlot >> family >> uid;
  if (in.status() != QDataStream::Ok) return false;
  const QModelIndex slot = dropSlot(parent);
  emit moveRequested(fromReader, fromSlot, family, uid, slot.data(ReaderIdRole).toInt(),
                     slot.data(SlotRole).toString());
  // The tree changes when the lab did: false keeps the view from removing
  // the dragged item itself.
  return false;
}

}  // namespace desk
