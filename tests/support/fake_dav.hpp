#pragma once

// A class folder's server in memory, behind the FolderClient interface: it
// keeps files, locks and versions as a WebDAV server does, in the forms of
// the servers a school runs (locks or none, lock-null resources or empty
// files, conditions honoured or ignored, ETags strong, weak or absent), and
// counts every write to a class file that no granted lock or honoured
// condition guarded.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "present/classfolder/folder_client.hpp"
#include "present/classfolder/server_names.hpp"

namespace klovix::testing {

inline constexpr const char* kFakeFolderUrl = "http://fake.example/class/";

struct FakeDavKind {
  enum class Locks { None, LockNull, EmptyFile } locks = Locks::LockNull;
  bool conditions = true;
  enum class Etags { None, Weak, Strong } etags = Etags::Strong;
};

class FakeDav final : public FolderClient {
 public:
  explicit FakeDav(FakeDavKind kind) : kind_(kind) {}

  std::map<std::string, std::string> files;
  // Files whose ETag is weak though the server's are strong (as Apache's are
  // for a second after a change).
  std::set<std::string> weakFor;
  // The folder's address, as the tagged If header names it.
  std::string folderUrl = kFakeFolderUrl;
  // Files the server keeps under the older one-byte form of their names
  // ("JOS%82.RPT"), reached only by that form.
  std::set<std::string> oneByteNames;
  std::vector<std::string> log;         // "METHOD name status", one a request
  std::vector<std::string> violations;  // writes no lock or condition guarded
  // Answers a request in the server's place when it gives an answer (a
  // fault); called before the request is carried out.
  std::function<std::optional<FolderAnswer>(const FolderRequest&)> fault;
  // Whether the answer of a request that was carried out is lost on the way.
  std::function<bool(const FolderRequest&)> loseAnswer;
  // Called after each request: another device's doings.
  std::function<void(FakeDav&, const FolderRequest&)> after;

  // Another device's change of a file, as a server would count it.
  void change(const std::string& name, const std::string& bytes) {
    files[name] = bytes;
    ++versions_[name];
  }

  bool locked(const std::string& name) const { return locks_.contains(name); }

  int writes(const std::string& method) const {
    int count = 0;
    for (const std::string& line : log) count += line.starts_with(method + " ") ? 1 : 0;
    return count;
  }

  FolderAnswer send(const FolderRequest& request) override {
    FolderAnswer answer;
    if (fault) {
      if (std::optional<FolderAnswer> given = fault(request)) answer = *given;
    }
    if (answer.status == 0 && answer.trouble == Trouble::None) answer = handle(request);
    log.push_back(request.method + " " + request.name + " " + std::to_string(answer.status));
    if (after) after(*this, request);
    if (loseAnswer && answer.status != 0 && loseAnswer(request)) {
      FolderAnswer lost;
      lost.trouble = Trouble::NoAnswer;
      lost.problem = "the connection broke";
      return lost;
    }
    return answer;
  }

  void useLogin(const std::string& /*user*/, const std::string& /*password*/) override {}
  bool loginSent() const override { return false; }

 private:
  static std::string header(const FolderRequest& request, std::string_view name) {
    for (const std::string& line : request.headers) {
      if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
          line[name.size()] == ':')
        return line.substr(name.size() + 2);
    }
    return {};
  }

  std::string etagOf(const std::string& name) const {
    const auto version = versions_.find(name);
    const std::string value =
        "\"v" + std::to_string(version == versions_.end() ? 0 : version->second) + "\"";
    switch (kind_.etags) {
      case FakeDavKind::Etags::None: return {};
      case FakeDavKind::Etags::Weak: return "W/" + value;
      case FakeDavKind::Etags::Strong: return weakFor.contains(name) ? "W/" + value : value;
    }
    return {};
  }

  static FolderAnswer status(long code) {
    FolderAnswer answer;
    answer.status = code;
    return answer;
  }

  // The lock of `name` held by this request's tagged If header, or whether
  // the name is free of locks.
  std::string segmentOf(const std::string& name) const {
    return oneByteNames.contains(name) ? percentEncoded(name) : serverSegment(name);
  }

  bool lockAllows(const FolderRequest& request, bool& guarded) const {
    const auto held = locks_.find(request.name);
    if (held == locks_.end()) return true;
    const std::string wanted =
        "<" + folderUrl + segmentOf(request.name) + "> (" + held->second + ")";
    guarded = header(request, "If") == wanted;
    return guarded;
  }

  // Whether the request's conditions hold; `guarded` is set when an honoured
  // condition guarded it.
  bool conditionsHold(const FolderRequest& request, bool& guarded) const {
    if (!kind_.conditions) return true;
    const bool exists = files.contains(request.name);
    const std::string noneMatch = header(request, "If-None-Match");
    const std::string match = header(request, "If-Match");
    if (noneMatch == "*") {
      guarded = true;
      if (exists) return false;
    }
    if (!match.empty()) {
      guarded = true;
      if (!exists || kind_.etags != FakeDavKind::Etags::Strong || match != etagOf(request.name))
        return false;
    }
    return true;
  }

  FolderAnswer handle(const FolderRequest& request) {
    const std::string& name = request.name;
    // The request's path is another resource than a file kept in the older form.
    const std::string asked = request.segment.empty() ? serverSegment(name) : request.segment;
    if (!name.empty() && asked != segmentOf(name)) return status(404);
    if (request.method == "OPTIONS") {
      FolderAnswer answer = status(200);
      const bool locks = kind_.locks != FakeDavKind::Locks::None;
      answer.dav = locks ? "1,2" : "1";
      answer.allow = locks ? "OPTIONS, GET, PUT, DELETE, PROPFIND, LOCK, UNLOCK"
                           : "OPTIONS, GET, PUT, DELETE, PROPFIND";
      return answer;
    }
    if (request.method == "PROPFIND") return listing();
    if (request.method == "GET") {
      const auto file = files.find(name);
      if (file == files.end() || lockNulls_.contains(name)) return status(404);
      FolderAnswer answer = status(200);
      answer.etag = etagOf(name);
      if (request.download.empty()) {
        answer.body = file->second;
      } else {
        std::ofstream(request.download, std::ios::binary) << file->second;
      }
      return answer;
    }
    if (request.method == "LOCK") return lock(name);
    if (request.method == "UNLOCK") {
      const auto held = locks_.find(name);
      if (held == locks_.end() || header(request, "Lock-Token") != held->second) return status(409);
      locks_.erase(held);
      if (lockNulls_.erase(name) > 0) files.erase(name);
      return status(204);
    }
    if (request.method == "PUT" || request.method == "DELETE") return write(request);
    return status(405);
  }

  FolderAnswer lock(const std::string& name) {
    if (kind_.locks == FakeDavKind::Locks::None) return status(405);
    if (locks_.contains(name)) return status(423);
    const std::string token = "<opaquelocktoken:" + std::to_string(++tokens_) + ">";
    locks_[name] = token;
    FolderAnswer answer = status(200);
    if (!files.contains(name)) {
      files[name] = "";
      if (kind_.locks == FakeDavKind::Locks::LockNull) {
        lockNulls_.insert(name);
      } else {
        ++versions_[name];
        answer.status = 201;
      }
    }
    answer.lockToken = token;
    return answer;
  }

  FolderAnswer write(const FolderRequest& request) {
    const std::string& name = request.name;
    bool lockGuarded = false;
    bool conditionGuarded = false;
    if (!lockAllows(request, lockGuarded)) return status(423);
    if (!conditionsHold(request, conditionGuarded)) return status(412);
    if (!name.starts_with('.') && !lockGuarded && !conditionGuarded)
      violations.push_back(request.method + " " + name);
    if (request.method == "DELETE") {
      if (!files.contains(name) || lockNulls_.contains(name)) return status(404);
      files.erase(name);
      locks_.erase(name);
      return status(204);
    }
    const bool existed = files.contains(name) && !lockNulls_.contains(name);
    if (request.upload.empty()) {
      files[name] = request.body;
    } else {
      std::ifstream in(request.upload, std::ios::binary);
      files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    lockNulls_.erase(name);
    ++versions_[name];
    FolderAnswer answer = status(existed ? 204 : 201);
    answer.etag = etagOf(name);
    return answer;
  }

  FolderAnswer listing() const {
    FolderAnswer answer = status(207);
    answer.body =
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>"
        "/class/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>"
        "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
        "</D:response>";
    for (const auto& [name, bytes] : files) {
      if (lockNulls_.contains(name)) continue;
      answer.body += "<D:response><D:href>/class/" + segmentOf(name) +
                     "</D:href><D:propstat><D:prop><D:getetag>" + etagOf(name) +
                     "</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                     "</D:response>";
    }
    answer.body += "</D:multistatus>";
    return answer;
  }

  FakeDavKind kind_;
  std::map<std::string, int> versions_;
  std::map<std::string, std::string> locks_;
  std::set<std::string> lockNulls_;
  int tokens_ = 0;
};

}  // namespace klovix::testing
