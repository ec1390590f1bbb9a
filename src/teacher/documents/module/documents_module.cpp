// The entry point of klovix-documents.so.
#include "teacher/documents/documents.hpp"

extern "C" klovix::DocumentReader* klovixMakeDocumentReader() {
  return klovix::makeLibraryDocumentReader().release();
}
