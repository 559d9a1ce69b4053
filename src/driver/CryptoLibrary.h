// The crypto library's certificate and message functions that the driver's crypto adapter uses, loaded on first
// use (base/LazyLibrary.h) instead of linked. Internal to the driver's sources: it includes the
// library's headers, which only the driver library is compiled against.
//
//   const hbd::TCryptoFunctions& c = hbd::Crypto();   // raises vcl::ELibraryNotLoaded
//   X509* cert = c.d2i_X509(nullptr, &p, len);
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/stack.h>
#include <openssl/x509.h>

namespace hbd {

#define HBD_CRYPTO_FUNCTIONS(X)   \
  X(ASN1_INTEGER_cmp)             \
  X(ASN1_STRING_to_UTF8)          \
  X(ASN1_TIME_to_tm)              \
  X(BIO_ctrl)                     \
  X(BIO_f_buffer)                 \
  X(BIO_free)                     \
  X(BIO_free_all)                 \
  X(BIO_new)                      \
  X(BIO_new_mem_buf)              \
  X(BIO_push)                     \
  X(BIO_s_mem)                    \
  X(CRYPTO_free)                  \
  X(ERR_clear_error)              \
  X(EVP_PKEY_CTX_free)            \
  X(EVP_PKEY_CTX_new)             \
  X(EVP_PKEY_decrypt)             \
  X(EVP_PKEY_decrypt_init)        \
  X(EVP_PKEY_free)                \
  X(EVP_get_cipherbyname)         \
  X(EVP_get_digestbyname)         \
  X(OBJ_find_sigid_algs)          \
  X(OBJ_nid2sn)                   \
  X(OBJ_obj2nid)                  \
  X(OBJ_txt2nid)                  \
  X(OPENSSL_cleanse)              \
  X(OPENSSL_sk_free)              \
  X(OPENSSL_sk_new_null)          \
  X(OPENSSL_sk_num)               \
  X(OPENSSL_sk_push)              \
  X(OPENSSL_sk_value)             \
  X(PEM_read_bio_PrivateKey)      \
  X(PEM_read_bio_X509_AUX)        \
  X(PKCS7_decrypt)                \
  X(PKCS7_encrypt)                \
  X(PKCS7_final)                  \
  X(PKCS7_free)                   \
  X(PKCS7_sign)                   \
  X(PKCS7_sign_add_signer)        \
  X(PKCS7_verify)                 \
  X(X509_STORE_free)              \
  X(X509_STORE_new)               \
  X(X509_NAME_ENTRY_get_data)     \
  X(X509_NAME_cmp)                \
  X(X509_NAME_ENTRY_get_object)   \
  X(X509_NAME_entry_count)        \
  X(X509_NAME_get_entry)          \
  X(X509_NAME_get_index_by_NID)   \
  X(X509_alias_get0)              \
  X(X509_check_private_key)       \
  X(X509_free)                    \
  X(X509_get0_notAfter)           \
  X(X509_get0_notBefore)          \
  X(X509_get0_serialNumber)       \
  X(X509_get_issuer_name)         \
  X(X509_get_subject_name)        \
  X(X509_issuer_and_serial_cmp)   \
  X(X509_up_ref)                  \
  X(d2i_PKCS7)                    \
  X(d2i_X509)                     \
  X(i2d_ASN1_INTEGER)             \
  X(i2d_PKCS7)                    \
  X(i2d_X509)

struct TCryptoFunctions {
#define HBD_CRYPTO_MEMBER(name) decltype(&::name) name;
  HBD_CRYPTO_FUNCTIONS(HBD_CRYPTO_MEMBER)
#undef HBD_CRYPTO_MEMBER
};

/// The table, filled once. Raises vcl::ELibraryNotLoaded when the library or one of the functions
/// is missing; the next call tries again.
const TCryptoFunctions& Crypto();

}  // namespace hbd
