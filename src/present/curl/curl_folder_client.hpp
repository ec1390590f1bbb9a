#pragma once

#include <memory>
#include <string>

#include "present/classfolder/folder_client.hpp"

namespace klovix {

// The class folder over libcurl: http and https only, no redirects, the
// login from ~/.netrc or the one given by useLogin, never one in the
// address.
std::unique_ptr<FolderClient> openCurlFolderClient(const std::string& folderUrl);

}  // namespace klovix
