// Every node of the card tree opens a dialog: each class the operation table
// names is registered by the program at start-up.
#include "pavo/RegisterDialogs.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Operations.h"

#include <gtest/gtest.h>

TEST(RegisterDialogs, EveryClassOfTheOperationTableIsRegistered) {
  pavo::registerPavoDialogs();
  const auto& registry = pavo::DialogRegistry::instance();
  for (const pavo::Operation& operation : pavo::operationTable()) {
    if (!operation.dialogClass) continue;
    EXPECT_TRUE(registry.contains(QString::fromLatin1(operation.dialogClass)))
        << "operation " << operation.code << ": " << operation.dialogClass;
  }
}
