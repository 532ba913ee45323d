#include "pavo/shell/ReaderModels.h"

#include <algorithm>

namespace pavo {

namespace {

template <class Models>
bool beginsWithOneOf(const Models& models, std::string_view version)
{
    return std::any_of(models.begin(), models.end(),
        [version](std::string_view prefix) { return version.starts_with(prefix); });
}

} // namespace

bool isUsbReaderModel(std::string_view version)
{
    return beginsWithOneOf(kUsbReaderModels, version);
}

bool isSerialReaderModel(std::string_view version)
{
    return beginsWithOneOf(kSerialReaderModels, version);
}

} // namespace pavo
