#pragma once

#include <memory>
#include <string>

#include "present/classfolder/folder_client.hpp"

namespace klovix {

// The class folder over libcurl: http and https only, no redirects, the
// login from ~/.netrc or the one given by useLogin (never one in the
// address), sent at once after the server first asked for it. The
// certificates trusted are the system's, and those of the file that
// CURL_CA_BUNDLE or SSL_CERT_FILE names. Each request must be answered in
// whole within `deadlineSeconds`; up to six go at once on connections kept
// open.
std::unique_ptr<FolderClient> openCurlFolderClient(const std::string& folderUrl,
                                                   long deadlineSeconds);

}  // namespace klovix
