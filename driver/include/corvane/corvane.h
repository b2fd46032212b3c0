/* The Corvane driver's interface: virtual CD-ROM drives backed by disc images.
 *
 * A program reaches the driver only through device control on the driver's handle
 * with the 64-byte request record below (little-endian, every byte not listed is 0):
 *
 *   offset width  value
 *   0      2      64, the record length
 *   2      1      0
 *   3      1      set by the driver: the SCSI status of the executed command
 *                 (0x00 GOOD, 0x02 CHECK CONDITION)
 *   10     1      CDB length
 *   11     1      14
 *   12     4      64
 *   16     4      transfer length of the command
 *   24     8      address of the data buffer in the caller's address space; the low
 *                 32 bits at 24, the high 32 bits at 28 (zero on 32-bit systems)
 *   32     16     set by the driver on CHECK CONDITION: fixed-format sense data
 *                 (byte 32 0x70, sense key at 34, ASC at 44, ASCQ at 45)
 *   48     16     the CDB, remaining bytes zero
 *
 * The drive number is the drive letter minus 'A' and travels in the output-size
 * argument of CorvaneDeviceIoControl, as the driver's device-control call defines it.
 * The driver decides the data direction from the CDB.
 *
 * Drives live in a folder named by $CORVANE_DRIVES (default $XDG_RUNTIME_DIR/corvane,
 * else /tmp/corvane-<uid>); the driver counts as installed when that folder exists.
 * Each drive is a sub-folder named by its letter ("D" ... "Z").
 */
#ifndef CORVANE_CORVANE_H
#define CORVANE_CORVANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORVANE_REQUEST_SIZE 64
#define CORVANE_IOCTL_EXECUTE 1u

typedef struct CorvaneHandle CorvaneHandle;

/* Opens the driver; NULL when it is not installed. */
CorvaneHandle* CorvaneOpen(void);
void CorvaneClose(CorvaneHandle* handle);

/* Executes the request in `in` (CORVANE_REQUEST_SIZE bytes) on drive number `outSize`
 * when `code` is CORVANE_IOCTL_EXECUTE. Returns nonzero when the request was delivered
 * (the drive executed it: the status byte says how it ended), 0 when it was not
 * (no such drive, malformed record, simulated delivery failure). */
int CorvaneDeviceIoControl(CorvaneHandle* handle, uint32_t code, void* in, uint32_t inSize,
                           void* out, uint32_t outSize, uint32_t* bytesReturned);

/* Media notices: `callback` is called on a thread of the driver's with the drive letter
 * and 1 when a disc arrived, 0 when it was removed. Returns a subscription id (> 0), or
 * 0 on failure. */
typedef void (*CorvaneMediaCallback)(char letter, int arrived, void* user);
int CorvaneSubscribe(CorvaneMediaCallback callback, void* user);
void CorvaneUnsubscribe(int subscription);

#ifdef __cplusplus
}
#endif

#endif
