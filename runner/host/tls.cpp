/*
 * Runs TLS through OpenSSL over a socket that is already connected. Either start function builds a
 * context of its own, lets Wrap join it to the socket, and sets the role without sending anything.
 * The caller then repeats HostTls_Handshake until it gives 1, and goes on with send and receive.
 * When OpenSSL reports no success, these calls go through Classify, which tells a retry from a
 * close or a failure.
 */
#include "host/tls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

struct HostTls {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
};

namespace {

// Takes over the context: it is freed here on failure, so the start functions just return null
// when this does.
HostTls* Wrap(SSL_CTX* context, HostSocket socket) {
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr || SSL_set_fd(ssl, socket) != 1) {
        // SSL_free accepts null, so this serves both a failed SSL_new and a failed SSL_set_fd.
        SSL_free(ssl);
        SSL_CTX_free(context);
        return nullptr;
    }
    auto* tls = new HostTls;
    tls->context = context;
    tls->ssl = ssl;
    return tls;
}

// AGAIN for the would-block answers, FAILED for everything else.
int64_t Classify(HostTls* tls, int rc) {
    // SSL_get_error also looks at the thread's error queue, so it must come before the clearing.
    // An entry left behind could make a later call look failed.
    const int error = SSL_get_error(tls->ssl, rc);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return HOST_TLS_AGAIN;
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    return HOST_TLS_FAILED;
}

}  // namespace

HostTls* HostTls_StartClient(HostSocket socket, const char* hostName, bool verify, const char* caFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (verify) {
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        // A caFile is used in place of the system's store, not in addition to it.
        const int loaded = caFile != nullptr ? SSL_CTX_load_verify_locations(context, caFile, nullptr)
                                             : SSL_CTX_set_default_verify_paths(context);
        if (loaded != 1) {
            SSL_CTX_free(context);
            return nullptr;
        }
    }
    HostTls* tls = Wrap(context, socket);
    if (tls == nullptr) return nullptr;
    SSL_set_tlsext_host_name(tls->ssl, hostName);
    // The chain check alone would accept a valid certificate issued for another host; this ties it
    // to hostName.
    if (verify) SSL_set1_host(tls->ssl, hostName);
    SSL_set_connect_state(tls->ssl);
    return tls;
}

HostTls* HostTls_StartServer(HostSocket socket, const char* certificatePem, const char* keyPem) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) return nullptr;
    BIO* certBio = BIO_new_mem_buf(certificatePem, -1);
    BIO* keyBio = BIO_new_mem_buf(keyPem, -1);
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    // The certificate goes in first, so that OpenSSL can refuse a private key that does not match
    // it.
    const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(context, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context holds its own references by now, so these are released on success and failure
    // alike.
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!ok) {
        SSL_CTX_free(context);
        return nullptr;
    }
    HostTls* tls = Wrap(context, socket);
    if (tls != nullptr) SSL_set_accept_state(tls->ssl);
    return tls;
}

int HostTls_Handshake(HostTls* tls) {
    const int rc = SSL_do_handshake(tls->ssl);
    if (rc == 1) return 1;
    // A close by the peer (0 from Classify) becomes -1 here, since 0 would read as still in
    // progress.
    return Classify(tls, rc) == HOST_TLS_AGAIN ? 0 : -1;
}

// After HOST_TLS_AGAIN, repeat the call with the same data and length: OpenSSL may already hold
// part of that record.
int64_t HostTls_Send(HostTls* tls, const void* data, size_t length) {
    size_t written = 0;
    const int rc = SSL_write_ex(tls->ssl, data, length, &written);
    if (rc == 1) return static_cast<int64_t>(written);
    const int64_t kind = Classify(tls, rc);
    return kind == 0 ? HOST_TLS_FAILED : kind;
}

int64_t HostTls_Receive(HostTls* tls, void* data, size_t capacity) {
    size_t read = 0;
    const int rc = SSL_read_ex(tls->ssl, data, capacity, &read);
    if (rc == 1) return static_cast<int64_t>(read);
    return Classify(tls, rc);
}

// Check this before waiting on the socket: bytes OpenSSL has already decrypted do not make the
// socket readable again.
int64_t HostTls_Pending(HostTls* tls) {
    return SSL_pending(tls->ssl);
}

void HostTls_Free(HostTls* tls) {
    if (tls == nullptr) return;
    SSL_free(tls->ssl);
    SSL_CTX_free(tls->context);
    delete tls;
}

bool HostTls_MakeSelfSigned(const char* commonName, std::string* certificatePem, std::string* keyPem) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key != nullptr && cert != nullptr;
    if (ok) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        const std::string san = std::string("DNS:") + commonName + ",IP:127.0.0.1";
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, san.c_str());
        // The extension has to be in place before signing, as the signature covers it.
        // X509_add_ext stores a copy, so ext is freed either way.
        ok = ext != nullptr && X509_add_ext(cert, ext, -1) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
        X509_EXTENSION_free(ext);
    }
    if (ok) {
        BIO* certBio = BIO_new(BIO_s_mem());
        BIO* keyBio = BIO_new(BIO_s_mem());
        ok = PEM_write_bio_X509(certBio, cert) == 1 &&
             PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        char* text = nullptr;
        long n = BIO_get_mem_data(certBio, &text);
        certificatePem->assign(text, static_cast<size_t>(n));
        n = BIO_get_mem_data(keyBio, &text);
        keyPem->assign(text, static_cast<size_t>(n));
        BIO_free(certBio);
        BIO_free(keyBio);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}
