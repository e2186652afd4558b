#pragma once
// libcurl, opened at the first web request rather than with the program: a run that asks for
// nothing (every headless one) loads neither it nor the two dozen libraries it brings (TLS,
// Kerberos, LDAP, ...). Only the curl transport sees it.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace af {

struct curl_library {
  decltype(&curl_global_init) global_init;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;

  // Opened once; null, with the reason in `error`, when it cannot be.
  static const curl_library* open(std::string& error);
  // The first of the files that opens, never closed; `error` says why each file tried did not
  // open, or which functions the opened one lacks.
  static curl_library load(const std::vector<const char*>& files, std::string& error);
};

}  // namespace af
