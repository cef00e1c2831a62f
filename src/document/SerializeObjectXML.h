#pragma once
// The exchange function handed to ObjectToXMLText for objects whose XML form is their own
// SerializeXML (view options, curves, measurements):
//
//   std::string xml = ObjectToXMLText(nullptr, doc.m_ViewOption, SerializeObjectXML<CViewOption>);

class CKTAXMLArchive;

template <class Object>
void SerializeObjectXML(CKTAXMLArchive& ar, Object& object) {
  object.SerializeXML(ar);
}
