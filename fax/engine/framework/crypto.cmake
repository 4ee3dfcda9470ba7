# The crypto area wraps the crypto library's session layer.
target_link_libraries(faxframework PUBLIC faxcrypto)
