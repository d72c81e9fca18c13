/*
 * Assembles a zip archive in a growing libzip memory buffer and copies the finished bytes into a
 * string. Entries are only registered in the loop; their data is read and compressed when the
 * archive is closed, so the caller's entries must stay unchanged until then.
 */
#include "tests/support/zip_builder.h"

#include <zip.h>

#include <stdexcept>

namespace wexa::testing {

std::string make_zip(const std::vector<ZipEntry>& entries, bool store) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw std::runtime_error("zip buffer");
  // Closing the archive releases its reference to the buffer; this extra one keeps the bytes
  // readable afterwards.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip open");
  for (const ZipEntry& e : entries) {
    zip_int64_t index;
    if (e.folder) {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
      // A folder has no data: storing it spares a compressor set-up per entry.
      if (index >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    } else {
      // The final 0 means libzip neither copies nor frees the data.
      zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
      // The archive takes over the source only when adding succeeds.
      if (index < 0) zip_source_free(data);
      else if (store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (index < 0) throw std::runtime_error(std::string("zip add ") + e.name + ": " + zip_strerror(archive));
    // The Unix mode belongs in the upper 16 bits: 0100644 is 0x81A4 and is stored as 0x81A40000.
    if (e.mode != 0)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(e.mode) << 16);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip close");
  std::string bytes;
  if (zip_source_open(buffer) == 0) {
    // Seeking to the end gives the size; the second seek returns to the start for the read.
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    bytes.resize(static_cast<std::size_t>(size));
    zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace wexa::testing
