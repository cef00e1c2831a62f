#pragma once
// What the application tells the database layer about secured output: the -SEC value and the
// hidden password read from the main application's settings. The application owns both and
// hands this to each document it creates.

class CKTHiddenPassword;

struct CQXDBSecurityContext {
  // The -SEC value; non-zero asks for a document whose block 1 carries the hidden password.
  int secured = 0;
  // The application's hidden password; null stands for an empty one. Must outlive the document.
  const CKTHiddenPassword* hiddenPassword = nullptr;
};
