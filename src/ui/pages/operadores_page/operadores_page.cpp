// Placeholder: OperadoresPage is being written.
