// The fixture of the framework tests: the test resources and a known title.
#pragma once

#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "tests/ui/framework/TestResources.h"

#include <gtest/gtest.h>

namespace fwtest {

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::installResources(&res::resources());
        fw::setApplicationTitle(QStringLiteral("TestTitle"));
        fw::setDialogBackground(fw::kDialogBackground);
    }
    void TearDown() override
    {
        fw::installResources(nullptr);
        fw::setDialogBackground(QColor());
    }
};

} // namespace fwtest
