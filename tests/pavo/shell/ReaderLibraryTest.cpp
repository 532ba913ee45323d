// The card-serial lookup and calls through a binding that could not be made.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/ReaderLibrary.h"

namespace {

using shelltest::ShellTest;

class ReaderLibrary : public ShellTest { };

TEST_F(ReaderLibrary, ReadCardSerialGivesTheIdentifierOfTheCardInTheField)
{
    struct Row {
        const char* uid; // nullptr: empty field
        const char* text;
        uint32_t serial;
    };
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    const Row rows[] = {
        { nullptr, "", kUntouched },
        { "A1B2C3D4", "A1B2C3D4", 0xA1B2C3D4 },
        { "04112233445566", "8804112233445566", 0x88041122 },
    };
    const int handle = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        kelt_lab_remove_card(1, "field", nullptr);
        if (row.uid) {
            ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", row.uid), 0) << kelt_lab_last_error();
        }
        uint32_t serial = kUntouched;
        EXPECT_EQ(theApp.ReadCardSerial(handle, serial), QString::fromLatin1(row.text));
        EXPECT_EQ(serial, row.serial);
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The last place the program looks, where a system's package puts the
// library: the loader's own path, by SONAME (this test links the library, so
// the loader has it by that name already).
TEST_F(ReaderLibrary, BindsByTheSonameAlone)
{
    pavo::ReaderLibrary bySoname(QStringLiteral("libkelt.so.1"));
    ASSERT_TRUE(bySoname.isLoaded());
    EXPECT_EQ(reinterpret_cast<void*>(bySoname.resolve("rk_init")), reinterpret_cast<void*>(&::rk_init));
}

TEST_F(ReaderLibrary, CallThroughAMissingBindingNamesWhatIsMissingAndFails)
{
    char version[KELT_VERSION_SIZE] = {};

    pavo::ReaderLibrary library;
    ASSERT_TRUE(library.isLoaded());
    pavo::ReaderFunction<decltype(&::rk_getver)> missing { library, "rk_no_such_function" };
    EXPECT_FALSE(missing.available());
    EXPECT_NE(missing(1, version), 0);

    pavo::ReaderLibrary absent(QStringLiteral("/nonexistent/libkelt.so"));
    pavo::ReaderFunction<decltype(&::rk_config_card)> unbound { absent, "rk_config_card" };
    EXPECT_NE(unbound(1, 'A'), 0);

    // A reference given back leaves nothing to call through.
    pavo::ReaderFunction<decltype(&::rk_getver)> released { library, "rk_getver" };
    EXPECT_TRUE(released.available());
    library.release();
    EXPECT_NE(released(1, version), 0);

    EXPECT_EQ(boxes.texts(),
        (QStringList { "The reader library function rk_no_such_function is not available.",
            "The reader library /nonexistent/libkelt.so could not be loaded.",
            "The reader library libkelt.so.1 could not be loaded." }));
    EXPECT_EQ(version[0], '\0');
}

} // namespace
