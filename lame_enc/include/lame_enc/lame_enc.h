/*
 * liblame_enc.so: the MP3 encoder library the program loads at run time.
 *
 * Plain C interface of six entry points. The program resolves them by name with dlsym;
 * the typedefs below give the exact shapes. Records cross the interface as byte arrays
 * in little-endian layout (never as C structs), so both sides read and write them field
 * by field at the offsets given here.
 *
 * Calling order for one file:
 *   beInitStream -> beEncodeChunk ... (last call may carry 0 samples) -> beDeinitStream
 *   -> [beWriteVBRHeader(path of the finished file)] -> beCloseStream
 *
 * Input PCM is always interleaved signed 16-bit stereo in host byte order; a sample count
 * counts the values of both channels. A mono channel mode mixes the two channels down.
 */
#ifndef LAME_ENC_LAME_ENC_H
#define LAME_ENC_LAME_ENC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the entry points; 0 is success. */
#define BE_ERR_SUCCESSFUL 0u
#define BE_ERR_INVALID_FORMAT 1u            /* record kind, version or size not understood */
#define BE_ERR_INVALID_FORMAT_PARAMETERS 2u /* a value in the record is out of range */
#define BE_ERR_NO_MORE_HANDLES 3u           /* too many open streams */
#define BE_ERR_INVALID_HANDLE 4u            /* unknown or closed stream handle */
#define BE_ERR_BUFFER_TOO_SMALL 5u          /* more samples than the stream's chunk size */
#define BE_ERR_ENCODER_FAILED 6u            /* the encoder engine reported an error */
#define BE_ERR_WRONG_STATE 7u               /* call out of order (e.g. encode after deinit) */
#define BE_ERR_FILE 8u                      /* beWriteVBRHeader could not update the file */

/* EncoderConfig: 331 bytes, little-endian, no padding, every unlisted byte zero. */
#define LAME_ENC_CONFIG_SIZE 331u
#define LAME_ENC_CONFIG_KIND_EXTENDED 256u
#define LAME_ENC_CONFIG_VERSION 1u

#define LAME_ENC_CFG_KIND 0             /* u32: LAME_ENC_CONFIG_KIND_EXTENDED */
#define LAME_ENC_CFG_VERSION 4          /* u32: LAME_ENC_CONFIG_VERSION */
#define LAME_ENC_CFG_SIZE 8             /* u32: LAME_ENC_CONFIG_SIZE */
#define LAME_ENC_CFG_SAMPLE_RATE 12     /* u32: input sample rate in Hz */
#define LAME_ENC_CFG_RESAMPLE_RATE 16   /* u32: output sample rate, 0 = encoder decides */
#define LAME_ENC_CFG_CHANNEL_MODE 20    /* i32: LAME_ENC_MODE_* */
#define LAME_ENC_CFG_BITRATE 24         /* u32: kbit/s (CBR), or the VBR minimum */
#define LAME_ENC_CFG_MAX_BITRATE 28     /* u32: kbit/s, VBR maximum */
#define LAME_ENC_CFG_PRESET 32          /* i32: LAME_ENC_PRESET_* */
#define LAME_ENC_CFG_MPEG_VERSION 36    /* u32: 1 = MPEG-1, 0 = MPEG-2 */
#define LAME_ENC_CFG_PSY_MODEL 40       /* u32: 0 */
#define LAME_ENC_CFG_EMPHASIS 44        /* u32: 0 none, 1 50/15 us, 3 CCITT J.17 */
#define LAME_ENC_CFG_PRIVATE 48         /* u32 bool: private bit */
#define LAME_ENC_CFG_CRC 52             /* u32 bool: CRC protection (ignored, never written) */
#define LAME_ENC_CFG_COPYRIGHT 56       /* u32 bool: copyright bit */
#define LAME_ENC_CFG_ORIGINAL 60        /* u32 bool: original bit */
#define LAME_ENC_CFG_WRITE_VBR_HEADER 64 /* u32 bool: reserve a VBR header frame */
#define LAME_ENC_CFG_ENABLE_VBR 68      /* u32 bool: variable bit rate */
#define LAME_ENC_CFG_VBR_QUALITY 72     /* i32: 0 (best) .. 9 */
#define LAME_ENC_CFG_RESERVED 76        /* 76..330: zero */

#define LAME_ENC_MODE_STEREO 0
#define LAME_ENC_MODE_DUAL_CHANNEL 1
#define LAME_ENC_MODE_JOINT_STEREO 2
#define LAME_ENC_MODE_MONO 3

#define LAME_ENC_PRESET_NORMAL 0
#define LAME_ENC_PRESET_LOW 1
#define LAME_ENC_PRESET_HIGH 2
#define LAME_ENC_PRESET_VOICE 3 /* mono, 56 kbit/s constant */

/* EncoderVersion: filled whole by beVersion (unlisted bytes zero). */
#define LAME_ENC_VERSION_SIZE 265u
#define LAME_ENC_VER_LIBRARY_MAJOR 0 /* u8: this library's interface version */
#define LAME_ENC_VER_LIBRARY_MINOR 1 /* u8 */
#define LAME_ENC_VER_ENGINE_MAJOR 2  /* u8: encoder engine version */
#define LAME_ENC_VER_ENGINE_MINOR 3  /* u8 (e.g. 100 for x.100) */
#define LAME_ENC_VER_HOMEPAGE 8      /* zero-terminated text ... */
#define LAME_ENC_VER_HOMEPAGE_SIZE 129u /* ... of at most 128 characters */

/* Reads the EncoderConfig record (LAME_ENC_CONFIG_SIZE bytes) and opens a stream.
 * Out: samples per chunk (all channels counted; the most beEncodeChunk accepts), the output
 * buffer size every beEncodeChunk/beDeinitStream buffer must have, the stream handle. */
uint32_t beInitStream(const uint8_t* config, uint32_t* samplesPerChunk,
                      uint32_t* outputBufferSize, uint32_t* streamHandle);
/* Encodes `samples` values (0..samplesPerChunk) into `out`; *produced gets the byte count. */
uint32_t beEncodeChunk(uint32_t streamHandle, uint32_t samples, const int16_t* pcm,
                       uint8_t* out, uint32_t* produced);
/* Flushes the stream: the bytes written to `out` end the MP3 stream. */
uint32_t beDeinitStream(uint32_t streamHandle, uint8_t* out, uint32_t* produced);
/* Releases the stream and its handle. */
uint32_t beCloseStream(uint32_t streamHandle);
/* Fills LAME_ENC_VERSION_SIZE bytes. */
void beVersion(uint8_t* versionRecord);
/* Writes the VBR header frame of the stream most recently ended by beDeinitStream (and not
 * yet closed) into the finished file at `path`, over the frame reserved for it. */
uint32_t beWriteVBRHeader(const char* path);

typedef uint32_t (*beInitStream_fn)(const uint8_t*, uint32_t*, uint32_t*, uint32_t*);
typedef uint32_t (*beEncodeChunk_fn)(uint32_t, uint32_t, const int16_t*, uint8_t*, uint32_t*);
typedef uint32_t (*beDeinitStream_fn)(uint32_t, uint8_t*, uint32_t*);
typedef uint32_t (*beCloseStream_fn)(uint32_t);
typedef void (*beVersion_fn)(uint8_t*);
typedef uint32_t (*beWriteVBRHeader_fn)(const char*);

#ifdef __cplusplus
}
#endif

#endif /* LAME_ENC_LAME_ENC_H */
