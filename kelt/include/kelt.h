/*
 * kelt.h - the reader library's C API.
 *
 * Conventions that hold for every function below:
 *  - The first argument is a reader handle returned by rk_init (rk_des and the
 *    four hex conversions take none).
 *  - Functions return KELT_OK (0) on success and one of the positive status
 *    codes of KELT_STATUS_LIST on failure, converted to the declared return
 *    type (all codes fit into 15 bits, so 16-bit results keep them intact).
 *  - Output buffers are written only on success; on failure they hold what
 *    they held before. Input buffers are never written.
 *  - No exception leaves the library: an internal failure (running out of
 *    memory) is returned as KELT_E_INTERNAL.
 *  - Calls on one reader are serialised: a call made from a second thread
 *    waits until the first one has finished, as a real reader handles one
 *    transaction at a time.
 *  - A call on the handle of a reader that was unplugged (or removed from the
 *    lab) fails with KELT_E_READER_NOT_ANSWERING, also after it is plugged in
 *    again: open it anew.
 *  - Functions whose card family or reader function is not built yet are
 *    declared and exported already and return KELT_E_NOT_SUPPORTED.
 *
 * The status numbers are stable: programs show them to users, so a code
 * keeps its number forever and new codes only get new numbers.
 */
#ifndef KELT_H
#define KELT_H

#include <stdint.h>

#if defined(__GNUC__)
#define KELT_API __attribute__((visibility("default")))
#else
#define KELT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes: X(name, number, message). The one list from which the enum,
 * kelt_strerror and the completeness test are generated. */
#define KELT_STATUS_LIST(X)                                                                        \
  X(KELT_OK, 0, "success")                                                                         \
  X(KELT_E_NO_CARD, 1, "no card answers")                                                          \
  X(KELT_E_CARD_REFUSED, 2, "the card refused the command")                                        \
  X(KELT_E_AUTH_REFUSED, 3, "authentication refused")                                              \
  X(KELT_E_ACCESS_DENIED, 4, "access refused by the card")                                         \
  X(KELT_E_NOT_VALUE_BLOCK, 5, "not a value block")                                                \
  X(KELT_E_OUT_OF_RANGE, 6, "block, page or address outside the card")                             \
  X(KELT_E_BAD_ARGUMENT, 7, "bad argument")                                                        \
  X(KELT_E_BAD_HANDLE, 8, "no such reader handle")                                                 \
  X(KELT_E_READER_NOT_ANSWERING, 9, "reader unplugged or not answering")                           \
  X(KELT_E_NO_READER, 10, "no reader at that port or rate")                                        \
  X(KELT_E_LAB_DAMAGED, 11, "lab file damaged or unreadable")                                      \
  X(KELT_E_NOT_SUPPORTED, 12, "function not supported yet")                                        \
  X(KELT_E_SINGLE_SIZE_UID, 13, "the card has no second cascade level")                            \
  X(KELT_E_TRANSMISSION, 14, "garbled answer from the card")                                       \
  X(KELT_E_LAB_IO, 15, "the lab folder cannot be read or written")                                 \
  X(KELT_E_LAB_NO_SUCH_READER, 16, "no such reader in the lab")                                    \
  X(KELT_E_LAB_SLOT_TAKEN, 17, "that place already holds a card")                                  \
  X(KELT_E_LAB_SLOT_EMPTY, 18, "no such card in that slot")                                        \
  X(KELT_E_LAB_UNKNOWN_FAMILY, 19, "unknown card family")                                          \
  X(KELT_E_LAB_WRONG_SLOT, 20, "that card does not fit that slot")                                 \
  X(KELT_E_LAB_PORT_TAKEN, 21, "another reader is attached to that serial port")                   \
  X(KELT_E_BUFFER_TOO_SMALL, 22, "buffer too small")                                               \
  X(KELT_E_NOT_AUTHENTICATED, 23, "no authenticated sector holds that block")                      \
  X(KELT_E_VALUE_OVERFLOW, 24, "the value would leave the 32-bit range")                           \
  X(KELT_E_INTERNAL, 25, "internal error of the library (out of memory)")                          \
  X(KELT_E_LAB_REPLACED, 26, "the lab folder was replaced: open the reader again")                 \
  X(KELT_E_WRONG_CARD_FAMILY, 34, "the card in the contact slot is of another family")             \
  X(KELT_E_CARD_LOCKED, 35, "the card's error counter is used up: it is read-only for good")       \
  X(KELT_E_CODE_NOT_VERIFIED, 36, "the card's code was not verified since it was powered")         \
  X(KELT_E_COMPARE_FAILED, 37, "the data differs from the card's byte it must match")              \
  X(KELT_E_CARD_NOT_RESET, 38, "the CPU card must be reset first")                                 \
  X(KELT_E_NO_SLOT_SELECTED, 39, "no contact slot selected (rk_setcpu)")                           \
  X(KELT_E_NOT_ISO14443_4, 40, "the card does not speak ISO 14443-4")                              \
  X(KELT_E_NOT_ULTRALIGHT, 42, "the card is not an Ultralight")                                    \
  X(KELT_E_NOT_ULTRALIGHT_C, 43, "the card is not an Ultralight C")                                \
  X(KELT_E_IMAGE_REFUSED, 54, "the card image does not fit the card")                              \
  X(KELT_E_IMAGE_NEEDS_FORCE, 55, "the image changes the card's UID or blocks a sector: force it") \
  X(KELT_E_ALREADY_LOCKED, 46, "already locked")                                                   \
  X(KELT_E_LOCKED, 47, "locked: the card does not allow the change")                               \
  X(KELT_E_LABEL_ERROR, 48, "the label answered with an error code")                               \
  X(KELT_E_CARD_REMOVED, 60, "the card was taken out or reset by another program")                 \
  X(KELT_E_SHARING_VIOLATION, 61, "another program is using the reader")                           \
  X(KELT_E_SERVICE_NOT_RUNNING, 62, "the PC/SC service (pcscd) is not running")                    \
  X(KELT_E_PCSC_FAILED, 63, "the PC/SC service refused the call (kelt_lab_last_error says why)")

enum kelt_status {
#define KELT_STATUS_ENUM_(name, number, message) name = number,
  KELT_STATUS_LIST(KELT_STATUS_ENUM_)
#undef KELT_STATUS_ENUM_
};

/* The message of a status code; "unknown status" for a number not in the list.
 * The text is static and must not be freed. */
KELT_API const char* kelt_strerror(int status);

/* ------------------------------------------------------------------------- */
/* Backends                                                                   */

/* The environment variable KELT_BACKEND, read at every rk_init, chooses what
 * the next handle talks to; a handle keeps its backend for its whole life.
 *  - "lab" (the default, also when unset or empty): the virtual lab.
 *  - "pcsc": card readers reached through pcscd (PC/SC). rk_init(100, 0)
 *    opens the next PC/SC reader, in the order pcscd lists them, not yet open
 *    in this process; serial ports are refused (-1). rk_getver gives the
 *    reader's PC/SC name. The field and the contact slot are that PC/SC
 *    reader; SAM slot n (rk_setcpu) is the PC/SC reader n slots further on in
 *    the same device (pcscd names a device's slots "NAME dd ss", the slot
 *    number ss counting 00, 01, ...), if pcscd lists it.
 *    Mifare Classic and Ultralight storage cards go through the reader's
 *    class-FF pseudo-APDUs (GET DATA, LOAD KEYS, GENERAL AUTHENTICATE, READ
 *    BINARY, UPDATE BINARY): rk_request gives the tag type and rk_card the
 *    SAK of the card that the reader's storage-card ATR names, and the UID
 *    from GET DATA, whose parts rk_anticoll2 and rk_select2 give for a
 *    7-byte UID (the card must still be the one GET DATA named); the reader
 *    activates the card itself, so a halted card answers the next request.
 *    rk_load_key keeps the key sets in the library (per reader name, for the
 *    process's life) and loads the needed key into the reader's volatile key
 *    slot 0 just before each authentication; a reader that refuses LOAD KEYS
 *    is not asked to authenticate (KELT_E_NOT_SUPPORTED). The reader's
 *    status words are read as PC/SC part 3 gives them (sections 3.2.2.1.3 to
 *    3.2.2.1.9; docs/pcsc.md): GENERAL AUTHENTICATE's 6300 and 6982 are
 *    KELT_E_AUTH_REFUSED, its 6581 a block the card lacks, LOAD KEYS's 638x
 *    KELT_E_NOT_SUPPORTED. As on the lab, a card that refused an
 *    authentication or an operation answers nothing (KELT_E_NO_CARD) until
 *    it is selected again.
 *    rk_increment, rk_decrement, rk_transfer and rk_restore return
 *    KELT_E_NOT_SUPPORTED: the standard has no value operations, and a plain
 *    write would be judged by other access conditions. CPU card APDUs go to
 *    the card with SCardTransmit. The reader's own functions that PC/SC does
 *    not offer (buzzer, LED, LCD, clock, note memory, key register) return
 *    KELT_E_NOT_SUPPORTED; rk_des and the conversions work as with the lab.
 *    A card connection is held (exclusively) only while the card keeps state
 *    between calls: an authenticated sector, a powered CPU card. Failures of
 *    pcscd become KELT_E_SERVICE_NOT_RUNNING, KELT_E_SHARING_VIOLATION (after
 *    waiting up to 1.5 s for the other program), KELT_E_CARD_REMOVED (the
 *    card went or was reset while the library held it: the next call starts
 *    afresh), KELT_E_NO_CARD, KELT_E_READER_NOT_ANSWERING or
 *    KELT_E_PCSC_FAILED; kelt_lab_last_error then gives pcsc-lite's words.
 *    A handle outlives a restart of pcscd: its next call connects to the new
 *    one (KELT_E_CARD_REMOVED if it held a card's state). Contactless CPU
 *    cards: rk_reset_mifarepro gives an ATS the library builds from the
 *    historical bytes of the reader's ATR (TL, T0 08, those bytes), as the
 *    reader did the RATS itself; rk_halt_mifarepro lets go of the card with
 *    a reset. A PPS to a contact card is answered with its echo, as the
 *    reader chose the protocol when it powered the card. SLE4442, SLE4428
 *    and AT24C64 cards in a contact reader are told by the ISO 7816-3 ATR
 *    such readers give them (3B 04 and four historical bytes: A2 ... the
 *    SLE4442's answer to reset, 92 ... an SLE4428, 49 32 43 2E an I2C card)
 *    and driven with the class-FF memory card commands of common PC/SC
 *    contact readers (select card type, read memory, read error counter,
 *    read protection bits, write memory, write protection memory, present
 *    code, change code; docs/pcsc.md); a card whose code was verified keeps
 *    its connection until rk_cpudown.
 * Any other name opens no reader (rk_init returns -1 and
 * kelt_lab_last_error says why). */

/* The backend KELT_BACKEND chooses now ("lab", "pcsc" or the name given).
 * The text is valid until the environment changes. */
KELT_API const char* kelt_backend_name(void);

/* ------------------------------------------------------------------------- */
/* Readers                                                                    */

/* Port number that stands for "the next USB reader". */
#define KELT_PORT_USB 100
/* Callers treat this handle value as failure, so it is never handed out. */
#define KELT_HANDLE_NEVER 32
/* Longest version text including its terminator. */
#define KELT_VERSION_SIZE 255

/* Opens a reader. port KELT_PORT_USB with baud 0: the next USB reader of the
 * lab that is plugged in and not yet open in this process. port 0 to 5 (COM1
 * to COM6): the serial reader attached to that port, only when baud equals its
 * configured rate exactly. Returns a handle > 0 (never 32, never reused in
 * this process), -1 when nothing could be opened (no such reader, wrong rate,
 * reader unplugged or already open, bad arguments), or -KELT_E_LAB_DAMAGED /
 * -KELT_E_LAB_IO when the lab cannot be read (kelt_lab_last_error names the
 * file), or -KELT_E_INTERNAL when the library ran out of memory. A new reader
 * works in ISO 14443 Type A. */
KELT_API int rk_init(int port, int baud);

/* Closes a reader; its handle stays invalid. 0 when the handle was closed,
 * also when the reader had been unplugged or removed (nothing is left to
 * close then). KELT_E_BAD_HANDLE for a handle that is not open. Any other
 * failure (an injected one, say) leaves the handle open, so closing it can be
 * tried again. */
KELT_API int rk_exit(int handle);

/* Writes the reader's version as a zero-terminated text of at most 255 bytes
 * including the terminator (buffer: 255 bytes or more). */
KELT_API int rk_getver(int handle, char* version);

/* Sounds the buzzer for duration x 10 ms; duration is 16 bits (at most 65535,
 * 655.35 s), so a caller refuses a longer time rather than let it wrap. 0 when
 * the reader answered; the lab
 * returns at once and keeps the sound's length and time with the reader's
 * panel (keltlab show). */
KELT_API int rk_beep(int handle, unsigned short duration);

/* Chooses the contactless protocol: 'A' (65) ISO 14443 Type A, 'B' (66)
 * ISO 14443 Type B, '1' (49) ISO 15693. Any other byte gives
 * KELT_E_BAD_ARGUMENT and keeps the protocol. The field is switched off and on,
 * so every card in it starts afresh. */
KELT_API unsigned short rk_config_card(int handle, unsigned char protocol);

/* RF reset: switches the field off for msec milliseconds (0: leaves it off
 * until the next card call) so that every card in it starts afresh: selection
 * and Mifare authentication end. The lab returns at once. */
KELT_API short rk_reset(int handle, unsigned short msec);

/* The reader's panel and memories. The lab keeps them per reader, across
 * handles and processes, until the reader is removed or the lab reset
 * (keltlab show lists them). KELT_E_BAD_ARGUMENT (nothing changes) for a null
 * pointer and for the values named below. */

/* Sets the clock, which runs on from then: 7 BCD bytes year in the century,
 * century, month, day, hour, minute, second (2025-12-31 23:59:58 is 25 20 12
 * 31 23 59 58). A byte that is not BCD or a date or time that does not exist
 * is KELT_E_BAD_ARGUMENT. */
KELT_API int rk_settime(int handle, const unsigned char* bcd_time);
/* LED display control: 1 the reader drives it (its clock's time or date), 0
 * the host shows digits with rk_LED_disp8. Other modes: KELT_E_BAD_ARGUMENT. */
KELT_API int rk_ctl_mode(int handle, unsigned char mode);
/* LED display content while the reader drives it: 1 time, 0 date. */
KELT_API int rk_disp_mode(int handle, unsigned char mode);
/* Shows length (1 to 8) digit bytes on the LED display, each two BCD digits
 * (a byte that is not BCD is KELT_E_BAD_ARGUMENT); the display shows them
 * while the host drives it (rk_ctl_mode 0). */
KELT_API int rk_LED_disp8(int handle, unsigned char length, const unsigned char* digits);
/* LCD backlight: 0 off to 15 full; above 15 KELT_E_BAD_ARGUMENT. */
KELT_API int rk_lcd_setbright(int handle, unsigned char level);
/* Shows a zero-terminated text on the LCD, which holds 32 characters (two
 * lines of 16) of printable ASCII (0x20-0x7E). A text without a line break
 * fills the first line and runs on into the second; one line break ("\n" or
 * "\r\n") starts the second line, the rest of the first staying blank. A text
 * that does not fit (over 32 characters, a line over 16 around a break, a
 * second break) or holds another byte is KELT_E_BAD_ARGUMENT and the LCD
 * keeps what it showed. An empty text is shown (the LCD is blank but not
 * cleared). */
KELT_API int rk_lcd_dispstr(int handle, const char* text);
/* Clears the LCD. */
KELT_API int rk_lcd_dispclear(int handle);
/* Note memory (the reader's user EEPROM, 2048 bytes, zeros when new): reads
 * length bytes from offset into data (length bytes). A range that runs past
 * its end is KELT_E_OUT_OF_RANGE and reads nothing; length 0 succeeds. */
KELT_API int rk_srd_eeprom(int handle, unsigned short offset, unsigned short length, unsigned char* data);
/* Note memory: writes length bytes of data at offset; past its end
 * KELT_E_OUT_OF_RANGE and nothing is written. */
KELT_API int rk_swr_eeprom(int handle, unsigned short offset, unsigned short length, const unsigned char* data);
/* DES (single DES, ECB, one block) in the reader library itself (no reader):
 * key and data are exactly 16 hex characters each (either case); result
 * receives 16 upper-case hex characters and a terminator (17 bytes). mode 1
 * encrypts, 0 decrypts. Text that is not 16 hex characters, or another mode,
 * gives KELT_E_BAD_ARGUMENT and an empty result (result[0] is 0); a null
 * result is KELT_E_BAD_ARGUMENT. The key shows as ****** in the trace. */
KELT_API int rk_des(const char* key_hex, const char* data_hex, char* result, unsigned char mode);

/* ------------------------------------------------------------------------- */
/* ISO 14443 Type A activation                                                */

/* Several cards in the field (a wallet, a stack of labels): every call below
 * speaks to all the Type A cards there at once, as the air does. A request
 * is answered by every card in the state that answers it (the ATQAs arrive
 * OR-ed); the anticollision is ISO 14443-3's bit by bit, and where the
 * cards' UIDs differ the reader goes on with the 0 bit, so at each collision
 * the card with the 0 there wins (nothing else chooses); a select is
 * answered by the one card it names, the others stay ready and drop back to
 * idle at the next command meant for the selected one; rk_halt halts the
 * selected card only. So rk_card(h, 0, ...) then rk_halt, again and again,
 * walks every card of the field once, until KELT_E_NO_CARD; rk_card(h, 1,
 * ...) wakes the halted ones too. Every other call (Mifare, Ultralight, CPU
 * card) acts on the card selected, and the serial a dialog shows is that
 * card's. With one card of a kind in the field nothing differs. */

/* mode 0 sends REQA (idle cards answer), 1 WUPA (halted cards too); any other
 * mode is KELT_E_BAD_ARGUMENT. A card that is already ready or selected drops
 * back without answering, so the reader repeats the request once when nothing
 * answered. tagtype receives the ATQA (S50 0x0004, S70 0x0002, 7-byte UIDs
 * 0x0044 / 0x0042). KELT_E_NO_CARD when no Type A card answers (also while the
 * reader is set to another protocol). */
KELT_API int rk_request(int handle, unsigned char mode, uint32_t* tagtype);

/* Request (mode as rk_request), anticollision and select of cascade level 1.
 * serial receives the 4 bytes the card answered at level 1, the first byte
 * most significant ("%08X" shows them in order); for a 7-byte UID that is
 * 88 UID0 UID1 UID2 and the card then waits for rk_anticoll2/rk_select2. */
KELT_API int rk_card(int handle, unsigned char mode, uint32_t* serial);

/* Anticollision of cascade level 2 after rk_card. reserved must be 0. serial2
 * receives UID3..UID6, the first byte most significant. KELT_E_SINGLE_SIZE_UID
 * when the card selected at level 1 has a 4-byte UID (nothing is sent then),
 * KELT_E_NO_CARD when no card was selected at level 1. */
KELT_API int rk_anticoll2(int handle, unsigned char reserved, uint32_t* serial2);

/* Select of cascade level 2 with the value rk_anticoll2 gave. */
KELT_API int rk_select2(int handle, uint32_t serial2);

/* HLTA: the selected card goes to sleep and answers only WUPA afterwards; a
 * Mifare authentication ends. Returns 0 (a halt has no answer to check). */
KELT_API int rk_halt(int handle);

/* ------------------------------------------------------------------------- */
/* Mifare Classic (S50, S70)                                                  */
/*
 * Layout: sectors 0-31 of 4 blocks (blocks 0-127), on an S70 also sectors
 * 32-39 of 16 blocks (128-255); the last block of a sector is its trailer
 * (key A, access bytes 6-9, key B). An S50 has sectors 0-15 (blocks 0-63).
 * The reader knows the card's size from the SAK of the last selection
 * (rk_card, rk_select2); before any selection it takes the largest.
 *
 * Flow: rk_load_key once (the keys stay in the reader), then for each sector
 * select the card (rk_card / ReadCardSerial), rk_authentication, and blocks of
 * that sector only. The authentication lasts until rk_halt, a failed
 * authentication, another rk_authentication, rk_request/rk_card (a request
 * makes a selected card drop back), rk_reset, rk_config_card, the card
 * leaving the field, or a refused operation: the card answers a refused read,
 * write, value operation or transfer with a NAK and falls back to IDLE (the
 * MF1S50 data sheet's state diagram), so it answers nothing more until it is
 * selected and authenticated again. A value operation reads its block first,
 * while the card still answers, to tell KELT_E_NOT_VALUE_BLOCK from
 * KELT_E_ACCESS_DENIED.
 *
 * Statuses common to the functions below:
 *   KELT_E_NO_CARD            no card answered (none in the field, not
 *                             selected, halted, or fell back to IDLE after a
 *                             failed authentication or a refused operation)
 *   KELT_E_NOT_AUTHENTICATED  the block is not in the authenticated sector (or
 *                             no sector is authenticated)
 *   KELT_E_ACCESS_DENIED      the sector's access conditions refuse it with the
 *                             key used, block 0 is written, the access bytes are
 *                             inconsistent (the sector is then blocked for good),
 *                             or the sector was authenticated with a key B that
 *                             is readable (such a key B opens nothing)
 *   KELT_E_OUT_OF_RANGE       block or sector that the card does not have
 *   KELT_E_BAD_ARGUMENT       null pointer, or the mode, slot or byte named
 *   KELT_E_TRANSMISSION       garbled answer
 *   KELT_E_LAB_DAMAGED, KELT_E_LAB_IO  the lab (the key store) cannot be used
 * Outputs are written only on success.
 */

/* Key modes: 0, 1, 2 key A of key set 1, 2, 3; 4, 5, 6 key B of key set 1, 2,
 * 3. Any other mode is KELT_E_BAD_ARGUMENT. */

/* Stores a 6-byte key in slot 0-15 of the key set and type the mode names.
 * The reader keeps its 3 x 16 x 2 keys for good (the lab stores them with the
 * reader, across handles and processes); a slot never loaded holds zeros. The
 * key never shows in the trace. */
KELT_API int rk_load_key(int handle, unsigned char mode, unsigned char slot, const unsigned char* key);
/* Authenticates a sector (S50 0-15, S70 0-39) with the stored key of that
 * mode in slot sector mod 16 (sector 17 uses slot 1). KELT_E_AUTH_REFUSED when
 * the key is not the sector's (or the sector's access bytes are inconsistent);
 * the card must then be selected again. KELT_E_OUT_OF_RANGE for a sector the
 * card lacks. */
KELT_API int rk_authentication(int handle, unsigned char mode, unsigned char sector);
/* Reads a 16-byte block into data (16 bytes). A trailer reads with key A as
 * zeros and key B as zeros unless the access conditions make it readable.
 * rk_read and rk_read_S70 are the same function: both read any block the card
 * has (S50 0-63, S70 0-255). */
KELT_API int rk_read(int handle, unsigned char block, unsigned char* data);
KELT_API int rk_read_S70(int handle, unsigned char block, unsigned char* data);
/* Writes 16 bytes to a block; rk_write and rk_write_S70 are the same function
 * (any block the card has). A trailer write replaces each of key A, access
 * bytes 6-9 and key B only where the access conditions allow that part with
 * the key used; it succeeds when at least one part may be written (the other
 * parts keep their bytes) and is KELT_E_ACCESS_DENIED when none may. Block 0
 * is read-only. A trailer's bytes show as ****** in the trace. */
KELT_API int rk_write(int handle, unsigned char block, const unsigned char* data);
KELT_API int rk_write_S70(int handle, unsigned char block, const unsigned char* data);
/* Writes a block in the value format holding value, with the block number as
 * its address byte: value, ~value, value (LSB first), addr, ~addr, addr,
 * ~addr. Statuses as rk_write; KELT_E_BAD_ARGUMENT for a trailer. */
KELT_API int rk_initval(int handle, unsigned char block, int32_t value);
/* Reads a value block; KELT_E_NOT_VALUE_BLOCK when its format is broken. */
KELT_API int rk_readval(int handle, unsigned char block, int32_t* value);
/* The block's value plus (minus) amount into the card's transfer buffer; the
 * block itself changes only with rk_transfer, and its address bytes stay.
 * KELT_E_NOT_VALUE_BLOCK for a block (or trailer) not in the value format,
 * KELT_E_VALUE_OVERFLOW when the result would leave the signed 32-bit range
 * (nothing changes, and the transfer buffer is empty afterwards). A negative
 * amount counts the other way. */
KELT_API int rk_increment(int handle, unsigned char block, int32_t amount);
KELT_API int rk_decrement(int handle, unsigned char block, int32_t amount);
/* Writes the card's transfer buffer to a block of the authenticated sector
 * (the access conditions of decrement apply to the destination; never a
 * trailer or block 0). KELT_E_CARD_REFUSED when no increment, decrement or
 * restore filled the buffer since the authentication.
 * While no Mifare sector is authenticated the same function copies the
 * reader's key register to entry block (0-63) of its key EEPROM; the entry
 * then holds the register's 6 bytes, the register is unchanged.
 * KELT_E_OUT_OF_RANGE for an entry above 63. The register holds one 6-byte
 * key; a new reader's register holds FFFFFFFFFFFF (the factory Mifare key),
 * its 64 entries zeros. Both last with the reader, as its key store does. */
KELT_API int rk_transfer(int handle, unsigned char block);
/* A value block's value, unchanged, into the transfer buffer (a copy to
 * another block of the sector follows with rk_transfer). Statuses as
 * rk_increment. While no sector is authenticated: entry block (0-63) of the
 * key EEPROM to the key register (the entry is unchanged), as rk_transfer
 * says. */
KELT_API int rk_restore(int handle, unsigned char block);
/* Writes the trailer of the authenticated sector: 6 bytes key A, 4 access
 * bytes (bytes 6-9), reserved (must be 0), 6 bytes key B; the rules and
 * statuses of rk_write for a trailer. Access bytes whose inverted copies do
 * not match are written as given and block the sector for good. Keys show as
 * ****** in the trace. */
KELT_API int rk_changeb3(int handle, unsigned char sector, const unsigned char* key_a, const unsigned char* access,
                         unsigned char reserved, const unsigned char* key_b);

/* ------------------------------------------------------------------------- */
/* Mifare Plus (2K and 4K, security levels 0 to 3)                          */
/* Every rk_MFPlus function speaks to the card that rk_pro_reset activated,
 * over the reader's ISO 14443-4 session: KELT_E_CARD_NOT_RESET before it, and
 * after rk_reset, a request or the card leaving, which also end the card's
 * authentication. The level-3 data functions work within the sector the last
 * authentication opened. Keys and personalisation data never show in the
 * trace. The lab's cards speak the plain command forms only (no MACs, no
 * encrypted mode, no session keys).
 *
 * The card's status codes become: 06 (access conditions, a wrong key, not a
 * value block) KELT_E_AUTH_REFUSED during an authentication, else
 * KELT_E_ACCESS_DENIED; 08 (invalid MAC) KELT_E_TRANSMISSION; 09 and 0A (no
 * such block or key address) KELT_E_OUT_OF_RANGE; 0B (not allowed now: a
 * commit without the four keys, personalisation after the commit, a command
 * of another level), 0C (length) and any other KELT_E_CARD_REFUSED. An answer
 * of the wrong length, or a card that fails to prove it knows the key, gives
 * KELT_E_TRANSMISSION or KELT_E_AUTH_REFUSED. On failure no output is written. */

/* ISO 14443-4 activation (RATS) of the Type A card rk_card selected; len
 * receives the ATS length, reply the ATS (256 bytes). Statuses as
 * rk_reset_mifarepro; KELT_E_NO_CARD when no card is selected. A card whose
 * SAK is a Mifare Plus's at level 1 or 2 (08, 18, 10, 11) is sent RATS too;
 * one that does not answer it (a Classic card) gives KELT_E_NOT_ISO14443_4. */
KELT_API short rk_pro_reset(int handle, unsigned char* len, unsigned char* reply);
/* Level 0: writes 16 bytes at key_number: a data block (1-255), a sector key
 * (0x4000 + 2 x sector, key B + 1), a card key (0x9000-0x9004) or a
 * configuration block (0xB000-0xB003). */
KELT_API int rk_MFPlusL0_WritePerso(int handle, const unsigned char* data, unsigned short key_number);
/* Level 0: commits the personalisation once 0x9000-0x9003 are written; the
 * card answers at level 1 from its next activation. */
KELT_API int rk_MFPlusL0_CommitPerso(int handle);
/* Level 1 AES authentication with the 16-byte key 0x9004. */
KELT_API int rk_MFPlusL1_AuthenKeyL1(int handle, const unsigned char* key);
/* Level switch with the 16-byte switch key (0x9002 to level 2, 0x9003 to
 * level 3); the new level applies from the next activation. */
KELT_API int rk_MFPlusL1_SwitchToL2(int handle, const unsigned char* key);
KELT_API int rk_MFPlusL1_SwitchToL3(int handle, const unsigned char* key);
KELT_API int rk_MFPlusL2_SwitchToL3(int handle, const unsigned char* key);
/* Level 3 authentication with the 16-byte key at key_number. */
KELT_API int rk_MFPlusL3_AuthenL3Key(int handle, const unsigned char* key, unsigned short key_number);
/* Level 3 sector authentication: key_kind 1 selects the sector's key A
 * (0x4000 + 2 x sector), 2 its key B (+ 1); another key_kind, or a sector
 * outside 0-39, KELT_E_BAD_ARGUMENT (a 2K card refuses 32-39:
 * KELT_E_OUT_OF_RANGE). */
KELT_API int rk_MFPlusL3_AuthenSectorKey(int handle, unsigned char key_kind, int sector, const unsigned char* key);
/* Level 3 plain read of count blocks (1-16) from first_block into data (16 x
 * count bytes), all in the authenticated sector; other counts, or blocks past
 * 255, KELT_E_BAD_ARGUMENT. */
KELT_API int rk_MFPlusL3_ReadWithPlain(int handle, int first_block, unsigned char count, unsigned char* data);
/* Level 3 plain write of count blocks (1-16, 16 x count bytes); block 0 is
 * never written. */
KELT_API int rk_MFPlusL3_WriteWithPlain(int handle, int block, unsigned char count, const unsigned char* data);
/* Level 3: replaces the 16-byte key at key_number: a sector's keys in a
 * session on that sector's key B, card keys and configuration blocks in a
 * session on 0x9000. */
KELT_API int rk_MFPlusL3_UpdateKey(int handle, unsigned short key_number, const unsigned char* key);
/* Level 3 value operations: InitVal writes the value block format (value,
 * inverse, value, the block number as address); ReadVal gives
 * KELT_E_NOT_VALUE_BLOCK for another block. Increment and Decrement take an
 * amount of 0 or more (else KELT_E_BAD_ARGUMENT) and transfer the result to
 * the same block, so the value has changed when they return 0; a result
 * outside the 32-bit range is refused (KELT_E_ACCESS_DENIED). */
KELT_API int rk_MFPlusL3_InitVal(int handle, unsigned char block, int32_t value);
KELT_API int rk_MFPlusL3_ReadVal(int handle, unsigned char block, int32_t* value);
KELT_API int rk_MFPlusL3_Increment(int handle, unsigned char block, int32_t amount);
KELT_API int rk_MFPlusL3_Decrement(int handle, unsigned char block, int32_t amount);

/* ------------------------------------------------------------------------- */
/* Mifare Ultralight and Ultralight C                                        */
/*
 * Pages of 4 bytes: 16 on an Ultralight (0-15), 48 on an Ultralight C (0-47:
 * 0x28 lock bytes 2-3, 0x29 counter, 0x2A AUTH0, 0x2B AUTH1, 0x2C-0x2F the
 * key, which never reads back). Pages 0 and 1 hold the 7-byte UID and are
 * never writable; page 2 holds lock bytes 0-1, page 3 the OTP bits; lock bits
 * and OTP bits are only ever set, and lock changes (and a new key) take
 * effect from the next activation.
 *
 * Activation: rk_request_ultralt, rk_anticall_ultralt, rk_select_ultralt (or
 * rk_card, rk_anticoll2, rk_select2). The page and Ultralight C functions
 * work on the card selected last. When the reader has none selected (a
 * refused command sent the card back to idle, as the card does after every
 * NAK; a halt; nothing selected yet), or the card selected no longer answers,
 * they activate the card in the field afresh with a REQA first, which ends an
 * Ultralight C authentication. A halted card stays asleep until a request
 * with mode 1.
 *
 * Statuses common to the functions below:
 *   KELT_E_NO_CARD           no Type A card answers (none in the field, a
 *                            halted card, the reader set to another protocol)
 *   KELT_E_NOT_ULTRALIGHT    the card that answers is not an Ultralight (a
 *                            4-byte UID, or a final SAK other than 00)
 *   KELT_E_CARD_REFUSED      the card refused the page: pages 0-1 written, a
 *                            locked page written, a page the card lacks (16-47
 *                            on an Ultralight), the key pages read, or an
 *                            Ultralight C page from AUTH0 on without the
 *                            authentication (reads only with read protection)
 *   KELT_E_OUT_OF_RANGE      page 48 or above (no Ultralight has it; nothing
 *                            is sent)
 *   KELT_E_BAD_ARGUMENT      null pointer, or the mode or flag named
 *   KELT_E_TRANSMISSION      garbled answer
 * Outputs are written only on success.
 */

/* mode 0 REQA (idle cards answer), 1 WUPA (halted cards too). 0 when a Type A
 * card answered; the reader forgets the card selected before. */
KELT_API int rk_request_ultralt(int handle, unsigned char mode);
/* Anticollision of both cascade levels after rk_request_ultralt (selecting
 * cascade level 1 in between, as ISO 14443-3 requires). card_number receives
 * UID3..UID6, the part that rk_select_ultralt selects, the first byte most
 * significant. KELT_E_NOT_ULTRALIGHT for a card with a 4-byte UID;
 * KELT_E_NO_CARD when no card waits for an anticollision. */
KELT_API int rk_anticall_ultralt(int handle, uint32_t* card_number);
/* Selects cascade level 2 with the number rk_anticall_ultralt gave:
 * KELT_E_NO_CARD when no card has that number (or none waits for the select),
 * KELT_E_NOT_ULTRALIGHT when the card's SAK is not 00. */
KELT_API int rk_select_ultralt(int handle, uint32_t card_number);
/* Reads one page into data: writes exactly 4 bytes (callers pass 5). The
 * card answers four pages; the other three are dropped. */
KELT_API int rk_read_ultralt(int handle, unsigned char page, unsigned char* data);
/* Writes one page from the first 4 bytes of data. Page 2 (lock bytes) and 3
 * (OTP) set bits only; bytes 0-1 of page 2 are ignored by the card. */
KELT_API int rk_write_ultralt(int handle, unsigned char page, const unsigned char* data);
/* HLTA: the selected card sleeps until a WUPA. KELT_E_NO_CARD when the reader
 * has no card selected (nothing is sent); a halt has no answer to check. */
KELT_API int rk_halt_ultralt(int handle);
/* Ultralight C three-pass 3DES authentication with the 16-byte key (K1 | K2,
 * as the key is written; the library orders the key pages itself). It lasts
 * until the next activation, halt or refused command. KELT_E_AUTH_REFUSED when
 * the card refuses the key (the card then needs a new activation, which the
 * next call makes); KELT_E_NOT_ULTRALIGHT_C when the card is a plain
 * Ultralight (it refuses the command). The key never shows in the trace. */
KELT_API int rk_ultralt_C_authen(int handle, const unsigned char* key);
/* Sets the lock bit of a page. The card takes it at its next activation (a
 * request, or the one the library makes after the card refused a command);
 * until then the page can still be written, and an authentication in force
 * stays, as on the card. Pages that share their bit with a group lock the whole
 * group: 16-19, 20-23, 24-27, 28-31, 32-35, 36-39 and the key pages 44-47 (any page of the group names it). Page 2 and
 * page 0x28 set the block-locking bits that freeze their lock bits; pages 0 and 1 are read-only already (0, nothing
 * sent). Pages 3-15 work on an Ultralight too; 16-47 are refused there (no page 0x28). KELT_E_CARD_REFUSED when the
 * lock bit is frozen or the lock page is protected; KELT_E_OUT_OF_RANGE for page 48 and above. */
KELT_API int rk_ultralt_C_lockPage(int handle, unsigned char page);
/* Protects the Ultralight C from page on (AUTH0, 3 to 48; 48 protects
 * nothing): read_protect 1 protects reads and writes, 0 writes only (AUTH1).
 * KELT_E_OUT_OF_RANGE for a page outside 3-48, KELT_E_BAD_ARGUMENT for a flag
 * other than 0 or 1; KELT_E_CARD_REFUSED when AUTH0 or AUTH1 is locked (in
 * force or from the next activation) or protected without the
 * authentication. An authentication in force stays. Nothing changes when the
 * call fails. */
KELT_API int rk_ultralt_C_setSafePage(int handle, unsigned char page, unsigned char read_protect);
/* Changes the key: authenticates with current_key (statuses of
 * rk_ultralt_C_authen), then writes new_key (16 bytes) into the four key
 * pages. The card takes the new key at its next activation, which the next
 * call makes. KELT_E_CARD_REFUSED when the key pages are locked. Nothing
 * changes when the call fails. Neither key shows in the trace. */
KELT_API int rk_ultralt_C_changePwd(int handle, const unsigned char* current_key, const unsigned char* new_key);

/* ------------------------------------------------------------------------- */
/* Contactless CPU cards (ISO 14443-4)                                        */
/* Every command and answer shows whole in the trace, but for the data of
 * VERIFY, CHANGE PIN and WRITE KEY (INS 20, 5E, D4), shown as ******. */

/* Wakes (WUPA) and selects the Type A card in the field, then RATS: len
 * receives the ATS length, info the ATS (at most 254 bytes; 255 are passed).
 * KELT_E_NO_CARD when no card answers, KELT_E_NOT_ISO14443_4 when its SAK
 * says it speaks no ISO 14443-4. */
KELT_API int rk_reset_mifarepro(int handle, unsigned char* len, unsigned char* info);
/* APDU exchange in ISO 14443-4 blocks with the card rk_reset_mifarepro,
 * rk_pro_reset or rk_attrib activated: n command bytes (1-255); resp_len
 * receives the answer length, resp the answer with its status word (255
 * bytes). KELT_E_CARD_NOT_RESET before an activation; KELT_E_NO_CARD when
 * the card does not answer (it left the field or was reset);
 * KELT_E_BUFFER_TOO_SMALL for an answer over 255 bytes, with nothing written. */
KELT_API int rk_apdu_mifarepro(int handle, unsigned char n, const unsigned char* command, unsigned char* resp_len,
                               unsigned char* resp);
/* Deselects the CPU card (S(DESELECT)); it is halted until it is activated again. */
KELT_API int rk_halt_mifarepro(int handle);
/* The same exchange as rk_apdu_mifarepro; wait_time and frame_size are
 * protocol timing parameters that the lab accepts and ignores. resp: 256
 * bytes, of which at most 255 are written (the length is one byte). */
KELT_API int rk_pro_commandlink(int handle, unsigned char n, const unsigned char* command, unsigned char* resp_len,
                                unsigned char* resp, unsigned char wait_time, unsigned char frame_size);

/* ------------------------------------------------------------------------- */
/* ISO 14443 Type B and the AT88RF020                                        */
/* The reader must be set to Type B (rk_config_card 'B'); otherwise, and when
 * no Type B card is in the field, the card calls give KELT_E_NO_CARD. */

/* REQB (mode 0: idle cards answer) or WUPB (mode 1: halted cards too) with afi
 * (0 for every application family) and slots, the slot-count code N of PARAM
 * (0-4: 1, 2, 4, 8 or 16 slots). Each card draws one slot; the reader sends
 * the Slot-MARKER of each slot after the first and gives the ATQB of the
 * first card heard alone in its slot (KELT_E_TRANSMISSION when every answer
 * collided: call again, with more slots); rk_attrib then selects that card
 * by its PUPI, and once it is halted (rk_halt_mifarepro) a REQB finds the
 * next, so a program walks several Type B cards.
 * answer receives the ATQB as on air, 14 bytes: 50, PUPI (bytes 1-4),
 * application data (5-8), protocol info (9-11), CRC_B (12-13, low byte
 * first). A card that is ready or selected answers again and waits for
 * ATTRIB. KELT_E_BAD_ARGUMENT for another mode or slot code;
 * KELT_E_TRANSMISSION for an answer with a wrong CRC_B. */
KELT_API int rk_request_b(int handle, unsigned char mode, unsigned char afi, unsigned char slots,
                          unsigned char* answer);
/* ATTRIB for the 4-byte PUPI of an ATQB with card identifier cid (0-14; else
 * KELT_E_BAD_ARGUMENT): selects the card, which then takes its own commands.
 * KELT_E_NO_CARD when no card with that PUPI is ready. */
KELT_API int rk_attrib(int handle, const unsigned char* pupi, unsigned char cid);
/* The AT88RF020, once ATTRIB selected it: 32 pages of 8 bytes. Pages 0-2
 * read at any time: page 0 the PUPI (bytes 0-3) and the lock bits (bytes 4-7,
 * bit p%8 of byte 4 + p/8: page p never written), page 2 the count (bytes
 * 0-1, least significant first) and its signature (bytes 2-7). Page 3, the
 * password, never reads. The password check opens pages 4-31 to reading and
 * pages 1 and 3-31 to writing until the card is activated again (REQB, WUPB,
 * ATTRIB, HLTB, halt, RF reset). The card's refusals (a NACK) give the
 * statuses named below; KELT_E_NO_CARD when no selected card answers;
 * KELT_E_TRANSMISSION for an answer with a wrong CRC_B. Passwords show as
 * ****** in the trace. On failure no output is written. */

/* The password check with the 8 password bytes; reserved must be 0.
 * KELT_E_AUTH_REFUSED for a wrong password (the pages stay closed). */
KELT_API int rk_check_at(int handle, unsigned char reserved, const unsigned char* password);
/* Writes a new 8-byte password (page 3); it counts from the next check.
 * KELT_E_ACCESS_DENIED without a password check. */
KELT_API int rk_changekey_at(int handle, const unsigned char* password);
/* Sends the n command bytes (1-255) as a frame with its CRC_B and gives the
 * card's answer without its CRC_B: resp (256 bytes) the bytes, resp_len their
 * number. The card's frames are 10 bytes, OPCODE PARAM DATA(8), answered by
 * 00 (ACK) and, for a read or count, 8 bytes:
 *   01 00 password   password check     03 page 00 x 8   read a page
 *   04 page data     write a page       05 00 password   count (see rk_count_at)
 *   06 00 00 x 8     halt
 * So 03 09 00000000 00000000 reads page 9. A NACK (0F) gives
 * KELT_E_CARD_REFUSED. A check, count or password write is traced as ******. */
KELT_API int rk_CommandLink_at(int handle, const unsigned char* command, unsigned char n, unsigned char* resp,
                               uint32_t* resp_len);
/* Reads page 0-31 (else KELT_E_OUT_OF_RANGE) into data (8 bytes).
 * KELT_E_ACCESS_DENIED for page 3, and for pages 4-31 without a password
 * check. password is not sent (the card checks it once, rk_check_at); it may
 * be NULL. */
KELT_API int rk_read_at(int handle, unsigned char page, const unsigned char* password, unsigned char* data);
/* Writes 8 bytes to page 0-31 (else KELT_E_OUT_OF_RANGE). KELT_E_ACCESS_DENIED
 * for pages 0 and 2, a locked page, and without a password check. */
KELT_API int rk_write_at(int handle, unsigned char page, const unsigned char* data);
/* COUNT: one step of the one-way count of page 2, with a new signature; the
 * card takes the 8-byte password with the command, no check is needed.
 * KELT_E_ACCESS_DENIED for a wrong password or a count at FFFF. reserved must
 * be 0. */
KELT_API int rk_count_at(int handle, unsigned char reserved, const unsigned char* password);
/* HALT: the card answers only WUPB until the field is reset. password is not
 * sent; it may be NULL. reserved must be 0. */
KELT_API int rk_halt_at(int handle, unsigned char reserved, const unsigned char* password);

/* ------------------------------------------------------------------------- */
/* CPU cards in the contact slot and the SAM slots                            */
/* Slot codes: 12 the contact slot, 13 SAM1, 14 SAM2, 15 SAM3; any other code
 * gives KELT_E_BAD_ARGUMENT. The trace masks key data as for contactless
 * CPU cards. */

/* Selects the slot for rk_cpureset and rk_cpuapdu; it stays selected until
 * the next rk_setcpu. KELT_E_NO_CARD when the slot holds no card,
 * KELT_E_WRONG_CARD_FAMILY when it holds a memory card. */
KELT_API int rk_setcpu(int handle, unsigned char slot);
/* Powers the selected slot's card and reads its ATR: len receives the ATR
 * length, info the ATR (255 bytes). With protocol 1 set for the slot the
 * reader then chooses T=1 by PPS. KELT_E_NO_SLOT_SELECTED before rk_setcpu. */
KELT_API int rk_cpureset(int handle, unsigned char* len, unsigned char* info);
/* Protocol (0 T=0, 1 T=1; else KELT_E_BAD_ARGUMENT) and time parameter of a
 * slot, used from the slot's next rk_cpureset on. In T=0 a command with data
 * is answered 61xx and its data fetched with GET RESPONSE (00 C0 00 00 xx);
 * a wrong Le gets 6Cxx. In T=1 answers come whole. */
KELT_API int rk_setcpupara(int handle, unsigned char slot, unsigned char protocol, unsigned char time_parameter);
/* APDU to the selected slot: n command bytes (1-261); resp_len receives the
 * answer length, resp the answer with its status word (255 bytes).
 * KELT_E_NO_SLOT_SELECTED, KELT_E_CARD_NOT_RESET before rk_cpureset or after
 * rk_cpudown, KELT_E_BUFFER_TOO_SMALL (nothing written) for an answer over
 * 255 bytes. */
KELT_API int rk_cpuapdu(int handle, unsigned short n, const unsigned char* command, unsigned char* resp_len,
                        unsigned char* resp);
/* Powers a slot's card down; it must be reset before it answers again. A
 * memory card in the slot is powered down too (its code verification ends).
 * KELT_E_NO_CARD for an empty slot. */
KELT_API int rk_cpudown(int handle, unsigned char slot);

/* ------------------------------------------------------------------------- */
/* ISO 15693 labels                                                          */
/* The reader must be set to ISO 15693 (rk_config_card '1'); otherwise, and
 * when no label is in the field, the label calls give KELT_E_NO_CARD.
 *
 * flags is the request-flags byte sent on air, and it decides which label
 * processes the request: 0x02 high rate; inventory 0x04 (with 0x10 AFI
 * present, 0x20 one slot: 0x26, 0x36); otherwise 0x20 addressed (the label
 * whose uid is given, in any state: 0x22), 0x10 selected (only the label in
 * the selected state: 0x12; uid may be NULL) or neither (any label that is not
 * quiet: 0x02; uid may be NULL), and 0x40 option (the read functions then
 * return each block's security status byte before its data). Both 0x10 and
 * 0x20, or 0x04 for a function other than rk_inventory, give
 * KELT_E_BAD_ARGUMENT. uid is 8 bytes in the order they go on air, least
 * significant byte first: the UID that ISO 15693 writes most significant
 * first, and keltlab shows so, E004010012345678, is the buffer 78 56 34 12 00
 * 01 04 E0. Every uid argument and output of these functions, and bytes 2-9
 * of the system information, are in that order.
 *
 * The label's error codes reach the caller as statuses, kelt_lab_last_error
 * naming the code: 10 (no such block) KELT_E_OUT_OF_RANGE, 11 (already
 * locked) KELT_E_ALREADY_LOCKED, 12 (locked, cannot change) KELT_E_LOCKED,
 * any other code KELT_E_LABEL_ERROR. KELT_E_TRANSMISSION for an answer with a
 * wrong CRC or length. On failure no output is written. */

/* Inventory with afi (compared only when flags has 0x10: 0 asks every label,
 * otherwise only labels of that AFI answer) and mask_len, which must be 0
 * (the reader takes no mask value). answer (10 bytes, may be NULL) receives
 * the answer's flags (00), DSFID and UID; uid (8 bytes) receives the UID.
 * A quiet label does not answer. With several labels in the field the
 * reader runs the anticollision itself (one slot, 0x20: the mask grows a bit
 * at each collision, the 0 first; 16 slots: an EOF between the slots, and a
 * mask 4 bits longer into each slot where labels collided) and gives the
 * first label found alone; rk_stay_quiet on its UID and rk_inventory again
 * gives the next, until KELT_E_NO_CARD. */
KELT_API int rk_inventory(int handle, unsigned char flags, unsigned char afi, unsigned char mask_len,
                          unsigned char* answer, unsigned char* uid);
/* System information: info (32 bytes) receives 15 bytes: [0] flags 00, [1]
 * info flags 0F, [2-9] UID, [10] DSFID, [11] AFI, [12] blocks - 1 (1B), [13]
 * block size - 1 (03), [14] IC reference; len (may be NULL) receives 15. */
KELT_API int rk_get_systeminfo(int handle, unsigned char flags, const unsigned char* uid, unsigned char* len,
                               unsigned char* info);
/* Reads count blocks (1-32) from block: data receives count x 4 bytes (count x
 * 5 with the option flag, each block's security status byte first), len (may
 * be NULL) their number. Room for count 4: 16 bytes (20 with the option). */
KELT_API int rk_readblock(int handle, unsigned char flags, unsigned char block, unsigned char count,
                          const unsigned char* uid, unsigned char* len, unsigned char* data);
/* Writes count blocks (1-32) from block with data_len (count x 4) bytes of
 * data. An ICODE SLI takes one block a request; it answers error 01 (not
 * supported, KELT_E_LABEL_ERROR) to a request for more. */
KELT_API int rk_writeblock(int handle, unsigned char flags, unsigned char block, unsigned char count,
                           const unsigned char* uid, unsigned char data_len, const unsigned char* data);
/* Locks a block for good: later writes give KELT_E_LOCKED, a second lock
 * KELT_E_ALREADY_LOCKED. */
KELT_API int rk_lock_block(int handle, unsigned char flags, unsigned char block, const unsigned char* uid);
/* Write or lock the AFI and the DSFID. The lock requests carry no value on
 * air: afi and dsfid of the lock functions only appear in the trace. Writing a
 * locked value gives KELT_E_LOCKED, locking it again KELT_E_ALREADY_LOCKED. */
KELT_API int rk_write_afi(int handle, unsigned char flags, unsigned char afi, const unsigned char* uid);
KELT_API int rk_lock_afi(int handle, unsigned char flags, unsigned char afi, const unsigned char* uid);
KELT_API int rk_write_dsfid(int handle, unsigned char flags, unsigned char dsfid, const unsigned char* uid);
KELT_API int rk_lock_dsfid(int handle, unsigned char flags, unsigned char dsfid, const unsigned char* uid);
/* Block security status of count blocks (1-32) from first_block: data
 * receives one byte a block (01 locked, 00 not), len (may be NULL) count. */
KELT_API int rk_get_securityinfo(int handle, unsigned char flags, unsigned char first_block, unsigned char count,
                                 const unsigned char* uid, unsigned char* len, unsigned char* data);
/* State changes: reset to ready (quiet or selected back to ready), select
 * (flags must be addressed; the label becomes selected, another selected
 * label drops back to ready) and stay quiet (flags must be addressed; the
 * label answers only addressed requests until reset to ready, selected or the
 * field is reset). Stay quiet is never answered on air, so its 0 says only
 * that the request was sent. */
KELT_API int rk_reset_to_ready(int handle, unsigned char flags, const unsigned char* uid);
KELT_API int rk_select_uid(int handle, unsigned char flags, const unsigned char* uid);
KELT_API int rk_stay_quiet(int handle, unsigned char flags, const unsigned char* uid);

/* ------------------------------------------------------------------------- */
/* 125 kHz ID cards                                                          */
/* The reader's 125 kHz antenna is its own: the protocol set with
 * rk_config_card does not matter to it. */

/* Reads the EM4100 card in the 125 kHz field: its 40-bit number, a version
 * byte and 32 bits. number (12 bytes) receives a zero-terminated text in the
 * form format asks for; for the card 06 001259E3:
 *   10  ten hex digits, upper case: "06001259E3"
 *   11  the low 32 bits as ten decimal digits: "0001202659"
 *   12  "byte,word": bits 23-16 of the number as three decimal digits, a
 *       comma, the low 16 bits as five: "018,23011"
 * Another format, or number NULL, gives KELT_E_BAD_ARGUMENT. KELT_E_NO_CARD
 * when no card is in the 125 kHz field; KELT_E_TRANSMISSION for a frame whose
 * header, parities or stop bit are wrong. On failure number is not written. */
KELT_API int rk_read_SerialNumberID(int handle, unsigned char format, char* number);

/* ------------------------------------------------------------------------- */
/* Contact memory cards in the contact slot                                   */
/*
 * The reader talks to the card in its contact slot in the card's own
 * protocol, so each function works only on its family: KELT_E_NO_CARD when
 * the slot is empty, KELT_E_WRONG_CARD_FAMILY when it holds another card.
 * Every address range is checked first: KELT_E_OUT_OF_RANGE when start plus
 * length runs past the memory (nothing is read or written). A length of 0
 * succeeds and touches nothing. KELT_E_BAD_ARGUMENT for a null pointer.
 *
 * SLE4442 and SLE4428 are read-only until their code is verified; the
 * verification lasts until the card loses power (taken out, reader
 * unplugged, rk_cpudown of the contact slot). Every verification spends a try
 * of the card's error counter; a correct code gives all tries back, a wrong
 * one keeps the try spent; with no try left the card is read-only for good.
 * Statuses of these two families:
 *   KELT_E_AUTH_REFUSED       the code was wrong (a try is spent)
 *   KELT_E_CARD_LOCKED        no try is left: nothing can be verified or
 *                             written any more
 *   KELT_E_CODE_NOT_VERIFIED  a write, protection or code change before a
 *                             verification (nothing changed)
 *   KELT_E_ACCESS_DENIED      a write would change a protected byte (nothing
 *                             is written; bytes sent with their current value
 *                             are no change)
 *   KELT_E_COMPARE_FAILED     protecting a byte needs its current content as
 *                             data, and some data differed (nothing burnt)
 * A write sends only the bytes that differ from the card's, then reads the
 * range back. Code bytes never show in the trace: they are ******.
 * The lab's cards answer to the codes of its presets file (SLE4442 2E7B94,
 * SLE4428 9C3D); cards fresh from the factory to the chips' transport codes
 * FF FF FF and FF FF.
 */

/* SLE4442: counter receives the error counter byte, one bit per try left:
 * 07 three tries, 03 two, 01 one, 00 none (locked). */
KELT_API int rk_cntReadError_4442(int handle, unsigned char* counter);
/* SLE4442 code check: start must be 0 and len 3, the 3 code bytes. */
KELT_API int rk_authentikey_4442(int handle, unsigned char start, unsigned char len, const unsigned char* code);
/* SLE4442 code change after a verification: len code bytes written from code
 * byte start (start + len at most 3). */
KELT_API int rk_changkey_4442(int handle, unsigned char start, unsigned char len, const unsigned char* code);
/* SLE4442 main memory: len bytes (start + len at most 256) from start. Bytes
 * 0-3 are the card's answer to reset. Readable without verification. */
KELT_API int rk_read_4442(int handle, unsigned char start, unsigned char* data, unsigned short len);
/* Writes len bytes of main memory from start after a verification. */
KELT_API int rk_write_4442(int handle, unsigned char start, const unsigned char* data, unsigned short len);
/* SLE4442 protection memory, 4 bytes: bit b of byte k stands for main memory
 * byte 8k + b (bytes 0-31 only), 0 protected, 1 not. len bytes (start + len
 * at most 4) from start. Readable without verification. */
KELT_API int rk_getProtectData_4442(int handle, unsigned char start, unsigned char* data, unsigned char len);
/* Protects main memory bytes start to start + len - 1 (start + len at most
 * 32) for good, after a verification. data holds each byte's current content:
 * the card burns a protection bit only when the byte sent equals the stored
 * one. Bytes already protected stay protected. */
KELT_API int rk_setProtectData_4442(int handle, unsigned char start, const unsigned char* data, unsigned char len);
/* SLE4428: counter receives the error counter byte (address 0x3FD), one bit
 * per try left: FF eight tries ... 01 one, 00 none (locked). */
KELT_API int rk_cntReadError_4428(int handle, unsigned char* counter);
/* SLE4428 code check with the 2 code bytes. */
KELT_API int rk_authentikey_4428(int handle, const unsigned char* code);
/* SLE4428 code change to the 2 bytes, after a verification. */
KELT_API int rk_changkey_4428(int handle, const unsigned char* code);
/* SLE4428 memory: count bytes at address (address + count at most 1024). The
 * error counter is byte 0x3FD, the code 0x3FE-0x3FF (read as 00 00 before a
 * verification). Readable without verification; writes need one. */
KELT_API int rk_read_4428(int handle, unsigned short address, unsigned char* data, unsigned short count);
KELT_API int rk_write_4428(int handle, unsigned short address, const unsigned char* data, unsigned short count);
/* SLE4428 protection bits of count bytes from address, one byte per memory
 * byte: 00 protected, 01 not. */
KELT_API int rk_getProtectData_4428(int handle, unsigned short address, unsigned char* data, unsigned short count);
/* Protects count bytes from address for good, after a verification; data
 * holds each byte's current content (the card's comparison, as for the
 * SLE4442). */
KELT_API int rk_setProtectData_4428(int handle, unsigned short address, const unsigned char* data,
                                    unsigned short count);
/* AT24C64: 0 when one answers in the contact slot. */
KELT_API int rk_check_24c64(int handle);
/* AT24C64: count bytes at address (address + count at most 8192). */
KELT_API int rk_read_24c64(int handle, unsigned short address, unsigned short count, unsigned char* data);
/* AT24C64: writes count bytes at address. The chip writes within one 32-byte
 * page at a time, so the reader splits the bytes at page boundaries: every
 * byte lands at the address asked for. */
KELT_API int rk_write_24c64(int handle, unsigned short address, unsigned short count, const unsigned char* data);

/* ------------------------------------------------------------------------- */
/* The contactless CPU card operating system (Corvid)                         */
/*
 * The terminal side of the card operating system: each call sends the APDUs
 * named below to the Type A CPU card in the reader's field, in ISO 14443-4
 * blocks, so the same calls work with any card that speaks these commands.
 * A call made while no card is activated activates it first (as RKCosReset,
 * which also brings the card back to its MF with every security state 0).
 *
 * Results: 0 when the card answered 9000 to every command; otherwise the
 * card's status word itself (0x6982 security status not satisfied, 0x63Cx
 * wrong key or PIN with x tries left, 0x6983 blocked, 0x6A82 file not found,
 * 0x6A84 no room, 0x6A89 file exists, 0x6988 wrong secure-messaging MAC,
 * 0x9302 MAC invalid, 0x9401 balance too low, ...): the first command refused
 * stops the call. Status words are 0x6000 or above (these functions return
 * int, so they keep their value), apart from the library's
 * own statuses: KELT_E_BAD_ARGUMENT (nothing sent) for a null pointer, a
 * reserved argument other than 0, or a value no command can carry;
 * KELT_E_NO_CARD, KELT_E_NOT_ISO14443_4, KELT_E_TRANSMISSION (an answer of
 * the wrong length or with a wrong MAC) and the reader statuses. Outputs are
 * written only on success. Keys and PINs show as ****** in the trace.
 *
 * Rights (create_right, read_right, write_right): 0 none, 1 user PIN, 10
 * external key; a right r is the access byte F r, met once the security
 * state of the current directory is r or above. The keys these calls install
 * set the state when verified: the external key to 10 (A), the PIN to 1, so
 * the external key also meets the PIN's rights. (The blank card's MF has its
 * own external key, state 1, which its create and erase rights F1 ask for.)
 *
 * Key types and what RKCosAddKey writes (WRITE KEY 80 D4 01 00: the card's
 * type, use right F0, change right FA, then two bytes), every key with key
 * identifier 00:
 *   1 line protection key  type 36, 00 00             (8 or 16 bytes)
 *   2 external key         type 39, state A, 3 tries  (8 or 16 bytes)
 *   3 user PIN             type 3A, state 1, 3 tries  (2 to 6 bytes)
 *   5 load key             type 3F, version 01, algorithm 00  (8 or 16 bytes)
 *   7 purchase key         type 3E, version 01, algorithm 00  (8 or 16 bytes)
 * Encryption types (enc_type): 0 plain, 1 plain with MAC, 2 enciphered with
 * MAC; for a file created with it, every access must use that mode (CREATE
 * FILE type | 80, | C0). The MAC and the enciphering use the line protection
 * key passed (key, key_len: 8 or 16 bytes; ignored in plain mode) with a
 * fresh GET CHALLENGE before each command.
 *
 * Transaction block (RKCosCredit, RKCosPurchase): 7 bytes, the terminal
 * number (bytes 0-5) and the key identifier of the load or purchase key
 * (byte 6); the date and time of the transaction are the host's local time.
 */

/* Activates the card (WUPA, anticollision, select, RATS); atr receives the
 * ATS (at most 255 bytes; the caller's buffer: 512), atr_len its length. */
KELT_API int RKCosReset(int handle, unsigned char* atr, int* atr_len);
/* SELECT 00 A4 04 00 by name of the main application directory that
 * RKCosCreateMainApp makes: identifier 3F01, name "KELT.MAIN.APP". 0x6A82
 * until it exists. */
KELT_API int RKCosSelecteApp(int handle);
/* SELECT 00 A4 00 00 02 fid: 3F00 the MF, else a file of the current
 * directory or a directory beside it. */
KELT_API int RKCosSelectDirectory(int handle, unsigned short fid);
/* key_type 2: GET CHALLENGE (4 bytes) then EXTERNAL AUTHENTICATE 00 82 00 00
 * with the challenge, padded with 00 00 00 00, enciphered with the key (DES
 * for 8 bytes, 2-key triple DES for 16). key_type 3: VERIFY 00 20 00 00 with
 * the PIN. Other types are KELT_E_BAD_ARGUMENT. */
KELT_API int RKCosVerifyKey(int handle, const unsigned char* key, unsigned char key_len, unsigned char key_type);
/* ERASE DF 80 0E 00 00: everything in the current directory, its key file
 * too; needs the directory's erase right. */
KELT_API int RKCosDeleteFileSys(int handle);
/* CREATE FILE of a directory (type 38) with the space given; erase right FA
 * (the new directory's external key). reserved must be 0. The new directory
 * becomes the current one. Until its key file holds an external key, the
 * card enforces none of its rights. */
KELT_API int RKCosCreateDirectory(int handle, unsigned short fid, unsigned short space, unsigned char create_right,
                                  unsigned char reserved);
/* A financial directory: a directory named with name_len (5-16) characters
 * of name (no terminator needed), space 0800 (room for its key file and
 * files), and in it the electronic purse (CREATE FILE type 2F, identifier
 * 0018, balance readable always, loads and purchases after the user PIN).
 * reserved must be 0. */
KELT_API int RKCosCreateADF(int handle, unsigned short fid, unsigned char create_right, unsigned char reserved,
                            const char* name, unsigned char name_len);
/* The main application directory in the current directory: identifier 3F01,
 * name "KELT.MAIN.APP", space 0800, create right none, erase right FA. */
KELT_API int RKCosCreateMainApp(int handle);
/* CREATE FILE of the current directory's key file (type 3F) of size bytes;
 * each key takes 5 bytes and its own. Keys are added freely (add-key right
 * F0); replacing one needs its change right. reserved, reserved2 must be 0. */
KELT_API int RKCosCreateKeyFile(int handle, unsigned char reserved, unsigned short fid, unsigned short size,
                                unsigned char reserved2);
/* WRITE KEY of a key of key_type (table above) into the current directory. */
KELT_API int RKCosAddKey(int handle, unsigned char key_type, const unsigned char* key, unsigned char key_len);
/* Verifies the external key (as RKCosVerifyKey type 2), then writes the new
 * key of key_type in place of the one installed. */
KELT_API int RKCosUpdateKey(int handle, const unsigned char* external_key, unsigned char external_len,
                            const unsigned char* new_key, unsigned char new_len, unsigned char key_type);
/* CHANGE PIN 80 5E 01 00 with old FF new (2 to 6 bytes each). */
KELT_API int RKCosUpdatePin(int handle, const unsigned char* old_pin, unsigned char old_len,
                            const unsigned char* new_pin, unsigned char new_len);
/* CREATE FILE of a binary file (type 28 | mode) of length bytes. */
KELT_API int RKCosCreateBinaryFile(int handle, unsigned char reserved, unsigned short fid, unsigned short length,
                                   unsigned char enc_type, unsigned char read_right, unsigned char write_right,
                                   unsigned char reserved2);
/* file_type 0 fixed (type 2A), 1 cyclic (2E), 2 variable records (2C):
 * record_count records of record_len bytes. */
KELT_API int RKCosCreateRecordFile(int handle, unsigned char reserved, unsigned char file_type, unsigned short fid,
                                   unsigned char record_count, unsigned char record_len, unsigned char enc_type,
                                   unsigned char read_right, unsigned char write_right, unsigned char reserved2);
/* SELECT of the file, then READ BINARY from offset in parts of at most 240
 * bytes; data receives length (1 or more) bytes. 0x6282 when the file ends
 * first. */
KELT_API int RKCosReadBinaryFile(int handle, unsigned short fid, unsigned short offset, unsigned char* data,
                                 unsigned short length, unsigned char enc_type, const unsigned char* key,
                                 unsigned char key_len);
/* SELECT of the file, then READ RECORD of record (from 1) in plain mode,
 * length 1 to 256; data receives length bytes: the record and zeros after a
 * shorter one. file_type as RKCosCreateRecordFile. */
KELT_API int RKCosReadRecord(int handle, unsigned char file_type, unsigned short fid, unsigned char record,
                             unsigned char* data, unsigned short length);
/* SELECT of the file, then UPDATE BINARY of length bytes at offset, in parts
 * of at most 240 bytes. */
KELT_API int RKCosUpdateBinaryFile(int handle, unsigned short fid, unsigned short offset, const unsigned char* data,
                                   unsigned short length, unsigned char enc_type, const unsigned char* key,
                                   unsigned char key_len);
/* SELECT of the file, then UPDATE RECORD of record; record_type 0 fixed (the
 * whole record), 1 variable (up to the record length). */
KELT_API int RKCosUpdateRecord(int handle, unsigned char record_type, unsigned short fid, unsigned char record,
                               const unsigned char* data, unsigned short length, unsigned char enc_type,
                               const unsigned char* key, unsigned char key_len);
/* SELECT of the file, then APPEND RECORD: a cyclic file's newest record 1. */
KELT_API int RKCosAppendRecord(int handle, unsigned short fid, const unsigned char* data, unsigned short length,
                               unsigned char enc_type, const unsigned char* key, unsigned char key_len);
/* A load of amount (0 or more) with the load key: INITIALIZE FOR LOAD
 * 80 50 00 02 (key identifier, amount, terminal number), the card's MAC1
 * checked (0x9302 and nothing more sent when the key is not the card's),
 * then CREDIT FOR LOAD 80 52 with date, time and MAC2 from the session key.
 * KELT_E_VALUE_OVERFLOW when the balance would pass 2147483647. reserved
 * must be 0. */
KELT_API int RKCosCredit(int handle, unsigned char reserved, int32_t amount, const unsigned char* transaction,
                         const unsigned char* key, unsigned char key_len);
/* A purchase of amount with the purchase key: INITIALIZE FOR PURCHASE
 * 80 50 01 02, then DEBIT FOR PURCHASE 80 54 01 00 with the terminal's
 * transaction serial (the card's offline counter + 1), date, time and MAC1.
 * 0x9401 when the balance is too low. */
KELT_API int RKCosPurchase(int handle, unsigned char reserved, int32_t amount, const unsigned char* transaction,
                           const unsigned char* key, unsigned char key_len);
/* GET BALANCE 80 5C 00 02 of the current directory's purse;
 * KELT_E_VALUE_OVERFLOW for a balance above 2147483647. */
KELT_API int RKCosGetBalance(int handle, int32_t* balance);

/* ------------------------------------------------------------------------- */
/* Hex conversions (no reader)                                                */

/* Writes n upper-case hex characters for the first n/2 bytes and a terminator
 * at text[n] (the caller provides n + 1 bytes). For an odd n the last
 * character position gets the terminator too, so only n - 1 characters are
 * written. KELT_E_BAD_ARGUMENT for a null pointer or n < 0 (nothing written). */
KELT_API int hex_a(char* text, const unsigned char* bytes, int n);

/* Converts the first 2n characters of text (either case) into n bytes. A pair
 * that is not two hex digits, or a text shorter than 2n characters, gives
 * KELT_E_BAD_ARGUMENT and writes nothing; never writes past n bytes. n = 0
 * succeeds and writes nothing. */
KELT_API int a_hex(unsigned char* bytes, const char* text, int n);

/* a_hex with the text first: the first 2n characters into n bytes. */
KELT_API int asc_hex(const char* text, unsigned char* bytes, int n);

/* Writes 2n upper-case hex characters for n bytes and a terminator at
 * text[2n] (the caller provides 2n + 1 bytes). */
KELT_API int hex_asc(const unsigned char* bytes, char* text, int n);

#ifdef __cplusplus
}
#endif

#endif /* KELT_H */
