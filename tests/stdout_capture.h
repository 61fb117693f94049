/* Shared by the application's tests: everything a case writes to standard
 * output, caught at the descriptor so that printf and the engine's writers
 * are caught alike. */
#ifndef TESTS_STDOUT_CAPTURE_H
#define TESTS_STDOUT_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

/* Everything written to standard output while it lives. */
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        tmp_ = std::tmpfile();
        saved_ = dup(1);
        dup2(fileno(tmp_), 1);
    }
    ~StdoutCapture() { take(); }
    std::string take() {
        if (tmp_ == nullptr) return text_;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::rewind(tmp_);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, tmp_)) > 0) text_.append(buf, n);
        std::fclose(tmp_);
        tmp_ = nullptr;
        return text_;
    }

  private:
    std::FILE* tmp_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

#endif
