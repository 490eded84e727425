// A throw-away key and self-signed certificate for 127.0.0.1, made in memory:
// a TLS server no certificate authority vouches for.
#pragma once

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace pricelet::testing {

// Owns one RSA key and one certificate signed by that same key; both are freed together in the
// destructor.
class SelfSignedCertificate {
  public:
    SelfSignedCertificate() {
        // A 2048-bit RSA key; EVP_RSA_gen returns null when generation fails.
        key = EVP_RSA_gen(2048);
        certificate = X509_new();
        if (key == nullptr || certificate == nullptr) {
            throw std::runtime_error("cannot make a key and certificate");
        }
        // The version field counts from zero, so 2 marks an X.509 v3 certificate.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from one minute before now until one hour after now.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the signature below uses the certificate's own
        // key: that makes it self-signed.
        X509_set_issuer_name(certificate, name);
        if (X509_sign(certificate, key, EVP_sha256()) == 0) {
            throw std::runtime_error("cannot sign the certificate");
        }
    }
    ~SelfSignedCertificate() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    // Both pointers stay owned by this object, and copying is deleted, so only one destructor
    // frees them.
    X509* Certificate() const { return certificate; }
    EVP_PKEY* Key() const { return key; }

  private:
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

}  // namespace pricelet::testing
