#include "ui/framework/Resources.h"

namespace fw {
namespace {

const ResourceSet*& installed()
{
    static const ResourceSet* set = nullptr;
    return set;
}

template <class Entry>
const Entry* findById(std::span<const Entry> entries, int id)
{
    for (const Entry& entry : entries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

} // namespace

void installResources(const ResourceSet* resources) { installed() = resources; }

const ResourceSet& resources()
{
    static const ResourceSet empty {};
    const ResourceSet* set = installed();
    return set ? *set : empty;
}

const DialogTemplate* findDialog(int id) { return findById(resources().dialogs, id); }
const MenuTemplate* findMenu(int id) { return findById(resources().menus, id); }
const ToolbarTemplate* findToolbar(int id) { return findById(resources().toolbars, id); }
const AcceleratorTable* findAccelerators(int id) { return findById(resources().accelerators, id); }

QString loadString(int id)
{
    const StringEntry* entry = findById(resources().strings, id);
    return entry && entry->text ? QString::fromUtf8(entry->text) : QString();
}

QString joinStrings(std::initializer_list<int> ids)
{
    QString joined;
    for (int id : ids) joined += loadString(id);
    return joined;
}

QIcon loadIcon(int id)
{
    const auto icon = resources().icon;
    return icon ? icon(id) : QIcon();
}

} // namespace fw
