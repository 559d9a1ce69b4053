/* The thirteen functions the driver module exports, as a host declares them.
 *
 * Plain C: text is zero-terminated or counted UTF-16 (char16_t), sizes are byte counts and results
 * are 32-bit signed integers; the driver identifier is a 16-byte GUID record. No function lets an
 * error out: a failure is the result 0 (GetDriverID writes sixteen zero bytes).
 *
 *   void* module = dlopen("libVelloncourtBank.so", RTLD_NOW | RTLD_LOCAL);
 *   auto getName = reinterpret_cast<MvGetDriverNameFn>(dlsym(module, "GetDriverName"));
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The GUID record: D1..D3 in the machine's (little-endian) byte order, then eight bytes. */
typedef struct MvDriverGuid {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
} MvDriverGuid;

/* Copies the driver's name into ABuffer (ABufferSize bytes, even) without a terminating zero and
   returns the number of characters; 0 when the size is odd or the buffer too small. */
typedef int32_t (*MvGetDriverNameFn)(char16_t* ABuffer, int32_t ABufferSize);
/* Fills the record with the driver's identifier (zeros on failure). */
typedef void (*MvGetDriverIDFn)(MvDriverGuid* AGuid);
/* The bank's ordinal in the driver's bank table. */
typedef int32_t (*MvGetBankInfoFn)(void);
/* The payment-order structure the driver reads. */
typedef int32_t (*MvGetSupportedStructureIDFn)(void);
/* Hands the stored properties blob (ASize bytes) to the driver; 1 on success. */
typedef int32_t (*MvInitDriverPropertiesFn)(const void* AData, int32_t ASize);
/* Shows the properties dialog; 1 whether confirmed or cancelled, 0 when it cannot be shown. */
typedef int32_t (*MvEditPropertiesFn)(int32_t AParam);
/* The size of the properties blob in bytes. */
typedef int32_t (*MvGetPropertiesSizeFn)(void);
/* Copies at most ABufferSize bytes of the blob; returns the count copied. */
typedef int32_t (*MvGetPropertiesDataFn)(void* ABuffer, int32_t ABufferSize);
/* Turns the payment-order document (XML, ASize bytes) into the bank's payment file; 1 when written. */
typedef int32_t (*MvSendPaymentOrderFn)(const void* AData, int32_t ASize);
/* Reads a statement; returns the size of the statement document now held, or 0. */
typedef int32_t (*MvReceiveBankStatementFn)(void);
/* Copies at most ABufferSize bytes of the last statement document; returns the count copied. */
typedef int32_t (*MvGetReceivedDataFn)(void* ABuffer, int32_t ABufferSize);
/* The host-facing "who is who" number. */
typedef int32_t (*MvGetWhoIsWhoFn)(void);
/* Sets an extra property (zero-terminated UTF-16 name and value); a later value of a name replaces the
   earlier one. */
typedef int32_t (*MvSetExtraPropertyFn)(const char16_t* AName, const char16_t* AValue);

#ifdef __cplusplus
}
#endif
