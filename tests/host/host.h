// The SOAP interface of the test host: one operation and a SOAP header of its own, generated in
// the global namespace, as a host program that uses gSOAP itself has them.

//gsoap hst schema namespace: urn:corvane-test:host
//gsoap hst schema elementForm: qualified

struct SOAP_ENV__Header {
    char* hst__Trace 0;
};

int hst__echo(char* text, char** echo);
