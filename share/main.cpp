// orn-share: a teaching model as one offline web page, or its surfaces as .glb.
#include "OrnShare.h"
#include "PageTemplate.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  share::ShareOptions options;
  std::string message;
  const int answered = cli::answerArguments(share::parseArguments(argc, argv, options, message), "orn-share",
                                            share::helpText(), message, stdout, stderr);
  if (answered >= 0) return answered;
  const std::string pageTemplate(reinterpret_cast<const char*>(share::kPageTemplate), share::kPageTemplateSize);
  return share::runShare(options, pageTemplate, std::cerr);
}
