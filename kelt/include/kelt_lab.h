/*
 * kelt_lab.h - control of the virtual lab that libkelt plays by default.
 *
 * The lab lives in a folder: $KELT_LAB, else $XDG_STATE_HOME/kelt-lab, else
 * ~/.local/state/kelt-lab. It is created with the default lab at first use.
 * Several processes share it: the folder holds one SQLite database
 * (lab.db); every change is one durable transaction, seen by the others at
 * their next call. The folder is read again
 * when KELT_LAB changes between calls (tests use a folder each); this
 * process's reader handles are closed then.
 *
 * All functions return KELT_OK (0) or a status of kelt.h; on failure nothing
 * changes and kelt_lab_last_error() explains (naming the file for
 * KELT_E_LAB_DAMAGED and KELT_E_LAB_IO). A damaged lab refuses every change
 * but kelt_lab_reset and is never overwritten otherwise.
 *
 * Reader ids are small positive numbers that are never reused while the lab
 * exists (kelt_lab_reset starts again at 1).
 */
#ifndef KELT_LAB_H
#define KELT_LAB_H

#include "kelt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The default lab: one USB reader with this version and an S50 with this UID
 * in its field. */
#define KELT_LAB_DEFAULT_USB_VERSION "KR-U100 V3.12"
#define KELT_LAB_DEFAULT_SERIAL_VERSION "KR-S200 V2.05"
#define KELT_LAB_DEFAULT_UID "5AC37E91"
/* The other cards of the default USB reader's field, one per protocol (UIDs
 * as the lab writes them, most significant byte first). */
#define KELT_LAB_DEFAULT_LABEL_UID "E004010012345678"
#define KELT_LAB_DEFAULT_ID_CARD_UID "06001259E3"
#define KELT_LAB_DEFAULT_AT88RF020_PUPI "3C5A7E91"

/* Creates the default lab in place of the folder's lab, in one transaction:
 * the readers, cards, key stores and panels go, the presets stay; nothing
 * else in the folder is touched. Damaged presets are replaced by the
 * defaults: then KELT_OK is returned and kelt_lab_last_error() says so. A
 * database file that is not one is renamed to lab.db.damaged first. Nothing
 * changes when reset fails. Closes this process's handles; other processes'
 * handles answer KELT_E_LAB_REPLACED at their next call. */
KELT_API int kelt_lab_reset(void);
/* An empty lab: no readers, no cards. */
KELT_API int kelt_lab_clear(void);

/* Adds a reader, plugged in, with empty slots. version: 1 to 254 printable
 * characters, or NULL for the default version of the kind. port 0-5 (COM1 to
 * COM6, one reader a port); rate one of 1200 2400 4800 9600 14400 19200 28800
 * 38400 57600 115200. reader_id (may be NULL) receives the new id. */
KELT_API int kelt_lab_add_usb_reader(const char* version, int* reader_id);
KELT_API int kelt_lab_add_serial_reader(int port, int rate, const char* version, int* reader_id);
KELT_API int kelt_lab_remove_reader(int reader_id);
/* plugged 0 unplugs (open handles fail from then on; the cards lose power),
 * 1 plugs in again. */
KELT_API int kelt_lab_set_plugged(int reader_id, int plugged);

/* Puts a new card into a reader. slot: "field", "contact", "sam1", "sam2",
 * "sam3". The field holds a stack of up to 64 cards of any families (ISO
 * 14443 A and B, ISO 15693, 125 kHz alike), which all hear the reader at
 * once; the other slots hold one card each (KELT_E_LAB_SLOT_TAKEN). family: a name listed by
 * kelt_lab_family_name ("mifare-s50", "mifare-s70", ...). uid_hex: the UID as
 * hex digits (8 or 14 for Mifare Classic), or NULL for a random one.
 * The card answers to the programs' preset keys, codes and PINs (a Mifare
 * Classic card: key A and key B 3C8E51A9D274 in every sector, transport access
 * bits; an AT88RF020: password 3F6A1C9E0B7D2458; a Mifare Plus: a level-3
 * card whose AES keys are all 5E912CA738D46B0FE2479A13C8752DB6), like the card of the
 * default lab. The values come from the lab's presets, created with these
 * defaults at first use; KELT_E_LAB_DAMAGED when they are damaged. */
KELT_API int kelt_lab_insert_card(int reader_id, const char* slot, const char* family, const char* uid_hex);
/* The same with a card as it leaves the factory (Mifare Classic: keys
 * FFFFFFFFFFFF; Mifare Plus: level 0, awaiting personalisation). */
KELT_API int kelt_lab_insert_factory_card(int reader_id, const char* slot, const char* family, const char* uid_hex);
/* Takes cards out of a slot: with family NULL all cards there, else the
 * cards of that family. KELT_E_LAB_SLOT_EMPTY when there is none. */
KELT_API int kelt_lab_remove_card(int reader_id, const char* slot, const char* family_or_null);
/* Takes out the one card with that UID (hex digits, as kelt_lab_describe
 * shows it), for a field holding several cards of a family. */
KELT_API int kelt_lab_remove_card_uid(int reader_id, const char* slot, const char* uid_hex);
/* Moves the card of family from a slot to another slot of the same or another
 * reader, with its memory; it arrives as a card newly put there (unpowered,
 * unselected). The target is checked as for an insert (KELT_E_LAB_WRONG_SLOT,
 * KELT_E_LAB_SLOT_TAKEN); a refused move changes nothing. */
KELT_API int kelt_lab_move_card(int reader_id, const char* slot, const char* family, int to_reader_id,
                                const char* to_slot);
/* The same for the card with that UID (the first card of the family, for
 * kelt_lab_move_card, where a field holds several). A moved card lies on
 * top of the cards already there. */
KELT_API int kelt_lab_move_card_uid(int reader_id, const char* slot, const char* uid_hex, int to_reader_id,
                                    const char* to_slot);

/* Writes a hex dump of the memory of the cards in a slot: a header line per
 * card ("mifare-s50 uid 5AC37E91"), then one line per 16 bytes. An S70 needs
 * about 16 KiB. KELT_E_BUFFER_TOO_SMALL (nothing written) when it does not fit. */
KELT_API int kelt_lab_dump_card(int reader_id, const char* slot, char* buf, int size);
/* Card images: a card's memory to a file and back. format: "bin", "mfd"
 * (raw bytes), "eml" (hex, a block or page a line), "json" (card file with
 * UID, blocks and, for Mifare Classic, sector keys), "dump" (Mifare Classic
 * sectors, "-" for bytes not read), or NULL to follow the file name's
 * extension. family: which card of the slot (NULL when it holds one card; of
 * several cards of the family in a field, the first put there).
 * An image carries the card's main memory; a family or format that cannot
 * carry the card (a file tree) is KELT_E_IMAGE_REFUSED, the lab's last error
 * saying why. */
KELT_API int kelt_lab_export_card(int reader_id, const char* slot, const char* family_or_null, const char* path,
                                  const char* format_or_null);
/* Puts an image on the card of its family in the slot (its memory replaced,
 * its other state kept) or, when the slot holds none, on a new card of the
 * family the image shows or family names. Everything is checked before the
 * lab changes: sizes, hex and UID check bytes (KELT_E_IMAGE_REFUSED, naming
 * the line or offset); a UID unlike the card's, or a trailer whose access
 * bytes would block its sector, needs KELT_LAB_IMPORT_FORCE
 * (KELT_E_IMAGE_NEEDS_FORCE). fill: the byte for "-" in a dump, or -1 to
 * refuse such dumps. */
/* Writes an image of memory that a program read from a card (keltlab
 * capture reads real cards through PC/SC): family names the card, uid its
 * UID, memory its main memory (the family's whole size), unread one byte a
 * byte of memory, non-zero where the card would not give it (NULL: all was
 * read), shown as "-" in a dump and as 00 in the other formats. */
KELT_API int kelt_lab_write_image(const char* family, const unsigned char* uid, int uid_size,
                                  const unsigned char* memory, int size, const unsigned char* unread, const char* path,
                                  const char* format_or_null);
#define KELT_LAB_IMPORT_FORCE 1
KELT_API int kelt_lab_import_card(int reader_id, const char* slot, const char* path, const char* family_or_null,
                                  const char* format_or_null, int fill, int flags);
/* The presets new cards answer to, as text ("kelt-presets 1", then one
 * "NAME HEX" line each; docs/lab.md lists the names). */
KELT_API int kelt_lab_presets(char* buf, int size);
/* Replaces the presets by text in that form (a missing line keeps its
 * default); KELT_E_BAD_ARGUMENT, naming the line, when it is not. Cards in
 * the lab keep their keys; cards put in from then on answer to the new ones. */
KELT_API int kelt_lab_set_presets(const char* text);
/* Writes a description of the lab (folder, readers, cards), one line each. */
KELT_API int kelt_lab_describe(char* buf, int size);
/* Writes the panels of the readers that used theirs (rk_beep, the clock, LED,
 * LCD, note memory, key register): "panel of reader ID", then indented lines
 * ("  clock 2025-12-31 10:00:07", "  lcd backlight 15 text \"HELLO\"", the
 * key register and the EEPROM entries and note memory lines that are not
 * zero). "" when no reader did. */
KELT_API int kelt_lab_describe_panels(char* buf, int size);
/* The name of card family index (0, 1, ...), NULL past the last one. */
KELT_API const char* kelt_lab_family_name(int index);
/* The slots a card of family index fits, by name ("field", or "contact sam1
 * sam2 sam3"), and what the family is, in one line; NULL past the last one. */
KELT_API const char* kelt_lab_family_slots(int index);
KELT_API const char* kelt_lab_family_description(int index);

/* Fault injection, for this process only. The nth call (1-based, counted from
 * now) of the rk_ or RKCos function named returns code without doing anything
 * (code 0 makes it report success without writing its outputs). Unknown names
 * and nth < 1 are KELT_E_BAD_ARGUMENT. */
KELT_API int kelt_lab_fail_call(const char* function, int nth, int code);
/* After the next `calls` calls (>= 1) on that reader from this process, its
 * cards in slot are taken out of the lab (as kelt_lab_remove_card). */
KELT_API int kelt_lab_remove_card_after(int reader_id, const char* slot, int calls);
KELT_API void kelt_lab_clear_faults(void);
/* The nth step of the lab's next changes in this process (opening the
 * change's transaction, writing or removing one of its rows, its commit)
 * fails as an I/O error would: the change returns KELT_E_LAB_IO and nothing
 * of it stays; 0 disarms. Also cleared by kelt_lab_clear_faults. */
KELT_API int kelt_lab_fail_file_operation(int nth);
/* The nth commit of the lab's next changes in this process fails as an I/O
 * error would (nothing of that change stays); 0 disarms. Also cleared by
 * kelt_lab_clear_faults. */
KELT_API int kelt_lab_fail_commit(int nth);
/* A test's hook, called at these steps of every change this process makes
 * (so that another process can act at a known moment): */
#define KELT_LAB_STEP_OPEN 1    /* before the change's transaction opens (it may wait for another's) */
#define KELT_LAB_STEP_COMMIT 2  /* the change is made, before it is committed */
#define KELT_LAB_STEP_DURABLE 3 /* committed and synced, before the call returns */
typedef void (*kelt_lab_step_hook)(int step, void* context);
/* The hook runs inside the library's call and must not call the library;
 * it may run another program and wait for it, or end the process. hook NULL
 * removes it. Also cleared by kelt_lab_clear_faults. */
KELT_API void kelt_lab_on_change_step(kelt_lab_step_hook hook, void* context);

/* Trace of this process's rk_ and RKCos calls, one line per call in the form
 * "rk_getver(1, buf) = 0": input numbers in decimal, input bytes in hex,
 * outputs by name, key material as "******". KELT_TRACE=FILE in the
 * environment appends the same lines to FILE (created with mode 0600). The
 * in-memory trace keeps the last 65536 lines. KELT_CAPTURE=FILE writes every
 * frame of the lab readers' fields as pcapng for Wireshark (docs/lab.md). */
KELT_API void kelt_lab_trace_enable(int on);
KELT_API int kelt_lab_trace_count(void);
/* Copies line index (0 = oldest kept) with its terminator; KELT_E_OUT_OF_RANGE
 * for no such line, KELT_E_BUFFER_TOO_SMALL when it does not fit. */
KELT_API int kelt_lab_trace_line(int index, char* buf, int size);
KELT_API void kelt_lab_trace_clear(void);

/* Explanation of the last failure of this thread ("" when none); names the
 * file on lab errors. Valid until the thread's next library call. */
KELT_API const char* kelt_lab_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* KELT_LAB_H */
