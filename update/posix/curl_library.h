#pragma once

#include <curl/curl.h>

#include <string>

// libcurl, loaded when the first transfer starts instead of with the
// program: it and the libraries it brings (TLS, Kerberos, LDAP, SSH) are a
// dozen shared objects that every start would otherwise map and relocate,
// for an update check that most runs never make.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* curl);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// The library, loaded and initialised once for the process (by the system's
// search for its name, never from the executable's folder); null, with the
// reason in `why`, when it cannot be loaded.
const CurlLibrary* LoadCurlLibrary(std::string* why);
