// AgileDescriptor: the XML descriptor of Agile encryption, read and written.
//
// Reads with expat, refusing a document type declaration (so no entity can
// expand) and anything that is not well-formed. Takes the <keyData> element
// and the one password <keyEncryptor>'s <p:encryptedKey>; a descriptor with
// only a certificate key encryptor is Unsupported. Every attribute is checked
// (AES with CBC chaining, a known hash whose size matches hashSize, salt and
// block sizes, key bits, the spin count bound, the lengths of the encrypted
// values); what fails is Corrupt or Unsupported naming the file and the
// attribute.
#pragma once

#include <span>
#include <string>

#include "jet/OfficeEncryptionInfo.h"

namespace jet {

AgileFields parseAgileDescriptor(std::span<const uint8_t> xml, const std::string& file);
std::string writeAgileDescriptor(const AgileFields& fields);

}  // namespace jet
