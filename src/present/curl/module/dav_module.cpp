// The entry point of klovix-dav.so.
#include "present/curl/curl_folder_client.hpp"

// Ownership passes to the caller. folderUrl must not be null, as it becomes a std::string.
extern "C" klovix::FolderClient* klovixOpenClassFolder(const char* folderUrl,
                                                       long deadlineSeconds) {
  return klovix::openCurlFolderClient(folderUrl, deadlineSeconds).release();
}
