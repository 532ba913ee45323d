#include "../include/kelt.h"

extern "C" KELT_API const char* kelt_strerror(int status) {
  switch (status) {
#define KELT_STATUS_MESSAGE_(name, number, message) \
  case number:                                      \
    return message;
    KELT_STATUS_LIST(KELT_STATUS_MESSAGE_)
#undef KELT_STATUS_MESSAGE_
    default:
      return "unknown status";
  }
}
