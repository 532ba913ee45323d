#include "DeskWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "ReaderPanel.h"

namespace desk {

DeskWindow::DeskWindow(QWidget* parent) : QMainWindow(parent), watcher_(this) {
  setWindowTitle(QStringLiteral("Lab desk"));

  treeView_ = new QTreeView;
  treeView_->setModel(&tree_);
  treeView_->setHeaderHidden(true);
  treeView_->setDragDropMode(QAbstractItemView::DragDrop);
  treeView_->setDefaultDropAction(Qt::MoveAction);
  treeView_->setAccessibleName(QStringLiteral("Readers and cards"));

  cardTitle_ = new QLabel(QStringLiteral("No card selected"));
  cardTitle_->setAccessibleName(QStringLiteral("Selected card"));
  reveal_ = new QCheckBox(QStringLiteral("Show keys and codes of this card"));
  reveal_->setAccessibleName(QStringLiteral("Show keys and codes"));
  memoryView_ = new QTableView;
  memoryView_->setModel(&memory_);
  memoryView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  memoryView_->setAccessibleName(QStringLiteral("Card memory"));
  memoryView_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  memoryView_->setFont(QFont(QStringLiteral("monospace")));
  panel_ = new ReaderPanel;

  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->addWidget(cardTitle_);
  rightLayout->addWidget(reveal_);
  rightLayout->addWidget(memoryView_, 1);
  rightLayout->addWidget(panel_);
  auto* split = new QSplitter;
  split->addWidget(treeView_);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  setCentralWidget(split);

  auto* tools = addToolBar(QStringLiteral("Lab"));
  tools->setObjectName(QStringLiteral("labToolBar"));
  tools->addAction(QStringLiteral("Add USB reader"), this, [this] { addUsbReader(); });
  tools->addAction(QStringLiteral("Add serial reader..."), this, &DeskWindow::addSerialWithDialog);
  removeReader_ = tools->addAction(QStringLiteral("Remove reader"), this, &DeskWindow::removeSelectedReader);
  plug_ = tools->addAction(QStringLiteral("Plug in"), this, [this] { setSelectedPlugged(true); });
  unplug_ = tools->addAction(QStringLiteral("Unplug"), this, [this] { setSelectedPlugged(false); });
  tools->addSeparator();
  insert_ = tools->addAction(QStringLiteral("Insert card..."), this, &DeskWindow::insertWithDialog);
  removeCard_ = tools->addAction(QStringLiteral("Take card out"), this, &DeskWindow::removeSelectedCard);
  tools->addSeparator();
  tools->addAction(QStringLiteral("Refresh"), this, &DeskWindow::refresh);

  connect(treeView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { select(current); });
  connect(&tree_, &DeskTreeModel::moveRequested, this,
          [this](int fromReader, const QString& fromSlot, const QString& family, const QString& uid, int toReader,
                 const QString& toSlot) { moveCard(fromReader, fromSlot, family, uid, toReader, toSlot); });
  connect(&watcher_, &LabWatcher::labChanged, this, &DeskWindow::refresh);
  treeView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(treeView_, &QWidget::customContextMenuRequested, this, &DeskWindow::showContextMenu);
  connect(reveal_, &QCheckBox::toggled, this, [this](bool on) {
    memory_.setRevealed(on);
    revealedFor_ = on && selected_ ? cardTitle_->text() : QString();
  });

  statusBar()->showMessage(QStringLiteral("Ready"));
  refresh();
  resize(1000, 640);
}

void DeskWindow::refresh() {
  std::string why;
  const auto snapshot = lab_.snapshot(&why);
  if (!snapshot) {
    lastError_ = QString::fromStdString(why);
    statusBar()->showMessage(QStringLiteral("The lab cannot be read: %1").arg(lastError_));
    return;
  }
  watcher_.watch(QString::fromStdString(snapshot->folder));
  if (tree_.setSnapshot(*snapshot)) {
    treeView_->expandAll();
    // The tree was rebuilt: find the selected item again by what it names.
    QModelIndex again;
    if (selected_) {
      again = selected_->family.isEmpty() ? tree_.findSlot(selected_->reader, selected_->slot)
                                          : tree_.findCard(selected_->reader, selected_->slot, selected_->family,
                                                           selected_->uid);
      if (!again.isValid() && selected_->slot.isEmpty()) {
        for (int r = 0; r < tree_.rowCount(); ++r) {
          if (tree_.index(r, 0).data(DeskTreeModel::ReaderIdRole).toInt() == selected_->reader)
            again = tree_.index(r, 0);
        }
      }
    }
    const QSignalBlocker block(treeView_->selectionModel());
    if (again.isValid()) {
      treeView_->setCurrentIndex(again);
    } else {
      treeView_->clearSelection();
      selected_.reset();
    }
  }
  showSelection();
  emit labShown();
}

void DeskWindow::select(const QModelIndex& index) {
  if (!index.isValid()) {
    selected_.reset();
  } else {
    Selected s;
    s.reader = index.data(DeskTreeModel::ReaderIdRole).toInt();
    s.slot = index.data(DeskTreeModel::SlotRole).toString();
    s.family = index.data(DeskTreeModel::FamilyRole).toString();
    s.uid = index.data(DeskTreeModel::UidRole).toString();
    selected_ = s;
    if (treeView_->currentIndex() != index) {
      const QSignalBlocker block(treeView_->selectionModel());
      treeView_->setCurrentIndex(index);
    }
  }
  showSelection();
}

void DeskWindow::showSelection() {
  const ReaderEntry* reader = selected_ ? tree_.snapshot().reader(selected_->reader) : nullptr;
  panel_->setReader(reader);
  updateActions();
  if (!selected_ || selected_->family.isEmpty() || reader == nullptr) {
    memory_.clear();
    cardTitle_->setText(QStringLiteral("No card selected"));
    return;
  }
  std::string why;
  const auto dumps = lab_.dump(selected_->reader, selected_->slot.toStdString(), &why);
  if (!dumps) {
    memory_.clear();
    cardTitle_->setText(QStringLiteral("The card cannot be read: %1").arg(QString::fromStdString(why)));
    return;
  }
  for (const CardDump& card : *dumps) {
    if (QString::fromStdString(card.family) != selected_->family) continue;
    if (!selected_->uid.isEmpty() && QString::fromStdString(card.uid).compare(selected_->uid, Qt::CaseInsensitive) != 0)
      continue;
    const QString title = QStringLiteral("%1 UID %2 in reader %3, %4")
                              .arg(selected_->family, QString::fromStdString(card.uid))
                              .arg(selected_->reader)
                              .arg(slotTitle(selected_->slot).toLower());
    // Secrets stay shown only for the card they were revealed for.
    if (title.section(' ', 0, 2) != revealedFor_.section(' ', 0, 2)) {
      const QSignalBlocker block(reveal_);
      reveal_->setChecked(false);
      memory_.setRevealed(false);
      revealedFor_.clear();
    }
    cardTitle_->setText(title);
    memory_.setCard(card);
    return;
  }
  memory_.clear();
  cardTitle_->setText(QStringLiteral("No card selected"));
}

int DeskWindow::selectedReader() const { return selected_ ? selected_->reader : 0; }

void DeskWindow::updateActions() {
  const ReaderEntry* reader = selected_ ? tree_.snapshot().reader(selected_->reader) : nullptr;
  removeReader_->setEnabled(reader != nullptr);
  plug_->setEnabled(reader != nullptr && !reader->plugged);
  unplug_->setEnabled(reader != nullptr && reader->plugged);
  insert_->setEnabled(reader != nullptr);
  removeCard_->setEnabled(selected_ && !selected_->family.isEmpty());
}

bool DeskWindow::report(const LabResult& result) {
  if (result.ok) {
    lastError_.clear();
    statusBar()->showMessage(QStringLiteral("Done"), 3000);
  } else {
    lastError_ = QString::fromStdString(result.message);
    statusBar()->showMessage(QStringLiteral("The lab refused: %1").arg(lastError_));
  }
  refresh();
  return result.ok;
}

bool DeskWindow::addUsbReader(const QString& version) { return report(lab_.addUsbReader(version.toStdString())); }

bool DeskWindow::addSerialReader(int port, int rate, const QString& version) {
  return report(lab_.addSerialReader(port, rate, version.toStdString()));
}

bool DeskWindow::removeSelectedReader() {
  if (!selectedReader()) return false;
  return report(lab_.removeReader(selectedReader()));
}

bool DeskWindow::setSelectedPlugged(bool plugged) {
  if (!selectedReader()) return false;
  return report(lab_.setPlugged(selectedReader(), plugged));
}

bool DeskWindow::insertCard(int readerId, const QString& slot, const QString& family, const QString& uid,
                            bool factory) {
  return report(lab_.insertCard(readerId, slot.toStdString(), family.toStdString(), uid.toStdString(), factory));
}

bool DeskWindow::removeSelectedCard() {
  if (!selected_ || selected_->family.isEmpty()) return false;
  if (!selected_->uid.isEmpty())
    return report(lab_.removeCardWithUid(selected_->reader, selected_->slot.toStdString(), selected_->uid.toStdString()));
  return report(lab_.removeCard(selected_->reader, selected_->slot.toStdString(), selected_->family.toStdString()));
}

bool DeskWindow::moveCard(int fromReader, const QString& fromSlot, const QString& family, const QString& uid,
                          int toReader, const QString& toSlot) {
  if (fromReader == toReader && fromSlot == toSlot) return true;
  const bool moved = report(uid.isEmpty() ? lab_.moveCard(fromReader, fromSlot.toStdString(), family.toStdString(),
                                                          toReader, toSlot.toStdString())
                                          : lab_.moveCardWithUid(fromReader, fromSlot.toStdString(), uid.toStdString(),
                                                                 toReader, toSlot.toStdString()));
  if (moved) select(tree_.findCard(toReader, toSlot, family, uid));
  return moved;
}

bool DeskWindow::exportSelectedCard(const QString& path) {
  if (!selected_ || selected_->family.isEmpty()) return false;
  return report(lab_.exportCard(selected_->reader, selected_->slot.toStdString(), selected_->family.toStdString(),
                                path.toStdString()));
}

bool DeskWindow::importIntoSelected(const QString& path, bool force, bool* needsForce) {
  if (!selected_ || selected_->slot.isEmpty()) return false;
  return report(
      lab_.importCard(selected_->reader, selected_->slot.toStdString(), path.toStdString(), force, needsForce));
}

void DeskWindow::showContextMenu(const QPoint& at) {
  const QModelIndex index = treeView_->indexAt(at);
  if (!index.isValid()) return;
  select(index);
  const int kind = index.data(DeskTreeModel::KindRole).toInt();
  if (kind == DeskTreeModel::ReaderItem) return;
  const QString filter = QStringLiteral("Card images (*.json *.mfd *.bin *.eml *.dump)");
  QMenu menu(this);
  if (kind == DeskTreeModel::CardItem) {
    menu.addAction(QStringLiteral("Export card image..."), this, [this, filter] {
      const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export card image"), {}, filter);
      if (!path.isEmpty()) exportSelectedCard(path);
    });
  }
  menu.addAction(QStringLiteral("Import card image..."), this, [this, filter] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import card image"), {}, filter);
    if (path.isEmpty()) return;
    bool needsForce = false;
    if (importIntoSelected(path, false, &needsForce) || !needsForce) return;
    const auto answer = QMessageBox::question(this, QStringLiteral("Import card image"),
                                              QStringLiteral("%1\n\nImport it anyway?").arg(lastError_));
    if (answer == QMessageBox::Yes) importIntoSelected(path, true);
  });
  if (kind == DeskTreeModel::CardItem)
    menu.addAction(QStringLiteral("Take card out"), this, &DeskWindow::removeSelectedCard);
  menu.exec(treeView_->viewport()->mapToGlobal(at));
}

void DeskWindow::insertWithDialog() {
  if (!selectedReader()) return;
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Insert a card"));
  auto* form = new QFormLayout(&dialog);
  auto* family = new QComboBox;
  family->setAccessibleName(QStringLiteral("Card family"));
  const auto families = LabClient::families();
  for (const FamilyInfo& f : families)
    family->addItem(
        QStringLiteral("%1 - %2").arg(QString::fromStdString(f.name), QString::fromStdString(f.description)),
        QString::fromStdString(f.name));
  auto* slot = new QComboBox;
  slot->setAccessibleName(QStringLiteral("Slot"));
  const auto fillSlots = [&] {
    slot->clear();
    const int i = family->currentIndex();
    if (i < 0 || static_cast<size_t>(i) >= families.size()) return;
    for (const QString& s :
         QString::fromStdString(families[static_cast<size_t>(i)].fittingSlots).split(' ', Qt::SkipEmptyParts))
      slot->addItem(slotTitle(s), s);
  };
  fillSlots();
  connect(family, &QComboBox::currentIndexChanged, &dialog, fillSlots);
  if (selected_ && !selected_->slot.isEmpty()) {
    const int at = slot->findData(selected_->slot);
    if (at >= 0) slot->setCurrentIndex(at);
  }
  auto* uid = new QLineEdit;
  uid->setAccessibleName(QStringLiteral("UID"));
  uid->setPlaceholderText(QStringLiteral("random"));
  uid->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([0-9A-Fa-f]{2}){0,10}")), uid));
  auto* factory = new QCheckBox(QStringLiteral("As it leaves the factory (factory keys and codes)"));
  form->addRow(QStringLiteral("Family"), family);
  form->addRow(QStringLiteral("Slot"), slot);
  form->addRow(QStringLiteral("UID (hex)"), uid);
  form->addRow(factory);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  insertCard(selectedReader(), slot->currentData().toString(), family->currentData().toString(), uid->text(),
             factory->isChecked());
}

void DeskWindow::addSerialWithDialog() {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Add a serial reader"));
  auto* form = new QFormLayout(&dialog);
  auto* port = new QComboBox;
  port->setAccessibleName(QStringLiteral("Port"));
  for (int p = 0; p < 6; ++p) port->addItem(QStringLiteral("COM%1").arg(p + 1), p);
  auto* rate = new QComboBox;
  rate->setAccessibleName(QStringLiteral("Baud rate"));
  for (int r : {9600, 19200, 38400, 57600, 115200}) rate->addItem(QString::number(r), r);
  auto* version = new QLineEdit;
  version->setAccessibleName(QStringLiteral("Version"));
  version->setPlaceholderText(QStringLiteral("the lab's default"));
  form->addRow(QStringLiteral("Port"), port);
  form->addRow(QStringLiteral("Baud rate"), rate);
  form->addRow(QStringLiteral("Version"), version);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  addSerialReader(port->currentData().toInt(), rate->currentData().toInt(), version->text());
}

}  // namespace desk
