#include "StartRequest.h"

#include "Support/UriComponents.h"

namespace quillfen {

StartRequest StartRequest::of(const std::vector<std::string>& arguments) {
    StartRequest request;
    for (const auto& argument : arguments) {
        // An address starts with a scheme; options and a display name such as ":0" do not.
        if (UriComponents::schemeOf(argument)) request.addresses.push_back(argument);
        if (argument == kUnattended) request.unattended = true;
        for (const auto& action : kActions)
            if (argument == action.argument) request.action = std::string(action.name);
    }
    return request;
}

}  // namespace quillfen
