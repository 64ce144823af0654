#pragma once
// Placeholder: OperadoresPage is being written.
